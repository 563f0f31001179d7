/*
 * Finds the process whose controlling terminal is the pseudo-terminal open on a descriptor. The
 * descriptor's device number is read first; then one walk over /proc parses each process's stat
 * line and compares its terminal with that number. The best match so far is kept, so the order in
 * which /proc lists processes does not matter.
 */
#include "serial/terminal_owner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brunsvoll {
namespace {

struct ProcessTerminal {
  pid_t pid = 0, session = 0;
  std::string program;
  unsigned major = 0, minor = 0;
  bool has_terminal = false;
};

// Fields 2 (the name, in parentheses, which may hold anything), 6 (the
// session) and 7 (the terminal, major and minor packed) of /proc/PID/stat.
std::optional<ProcessTerminal> ReadStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The name may itself hold parentheses, so the last one ends it: "12 (a) b) S 1" gives the name
  // "a) b".
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessTerminal p;
  p.pid = pid;
  p.program = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  long ppid = 0, group = 0, session = 0, tty = 0;
  if (!(rest >> state >> ppid >> group >> session >> tty)) return std::nullopt;
  p.session = static_cast<pid_t>(session);
  p.has_terminal = tty != 0;
  const auto t = static_cast<unsigned long>(tty);
  p.major = static_cast<unsigned>((t >> 8) & 0xfff);
  // The minor's low 8 bits are bits 0 to 7, its high bits start at bit 20, around the major:
  // 0x8804 is major 136, minor 4.
  p.minor = static_cast<unsigned>((t & 0xff) | ((t >> 12) & 0xfff00));
  return p;
}

}  // namespace

std::optional<TerminalOwner> PseudoTerminalOwner(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  // The kernel's pseudo-terminal ends have the majors 136 to 143.
  const unsigned want_major = major(st.st_rdev), want_minor = minor(st.st_rdev);
  if (want_major < 136 || want_major > 143) return std::nullopt;
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  std::optional<ProcessTerminal> best;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Skips names that are not wholly a positive number, such as "self".
    if (pid <= 0 || *end != '\0') continue;
    const std::optional<ProcessTerminal> p = ReadStat(static_cast<pid_t>(pid));
    // A process that ended since it was listed gives no record and is passed over.
    if (!p || !p->has_terminal || p->major != want_major || p->minor != want_minor) continue;
    const bool leader = p->pid == p->session;
    const bool best_leader = best && best->pid == best->session;
    if (!best || (leader && !best_leader) || (leader == best_leader && p->pid < best->pid))
      best = p;
  }
  ::closedir(proc);
  if (!best) return std::nullopt;
  return TerminalOwner{best->pid, best->program};
}

}  // namespace brunsvoll
