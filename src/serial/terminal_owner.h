// Whose terminal a pseudo-terminal is: a shell's /dev/pts/4 is the
// controlling terminal of its session, and bytes sent there go into
// somebody's shell. The virtual board's pseudo-terminal is nobody's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace brunsvoll {

struct TerminalOwner {
  pid_t pid = 0;
  std::string program;  // the process's name, as the kernel keeps it
  bool operator==(const TerminalOwner&) const = default;
};

// The process whose controlling terminal the pseudo-terminal open on `fd`
// is (its session's leader where it still runs, else the lowest pid), from
// each process's terminal in /proc; nothing for a descriptor that is no
// pseudo-terminal, or one that is nobody's terminal.
std::optional<TerminalOwner> PseudoTerminalOwner(int fd);

}  // namespace brunsvoll
