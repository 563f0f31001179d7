/*
 * Opens and sets up a local port step by step, changes the settings of an open one, and words the
 * failures of both. A connect works on a fresh descriptor and hands it to the caller's handle and
 * settings after the last step. Its result carries the failed step and the errno, from which the
 * text functions build their messages. A settings change keeps the record it read first, to write
 * it back if the port refuses the new one.
 */
#include "serial/connect.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure_reasons.h"

namespace brunsvoll {
// Compares device numbers instead of paths; stat() follows links, so a link to the open device
// matches too. A negative descriptor or a name that cannot be looked up gives false.
bool SameTerminal(const std::string& name, int fd) {
  struct stat open_port {};
  struct stat named {};
  return fd >= 0 && ::fstat(fd, &open_port) == 0 && ::stat(name.c_str(), &named) == 0 &&
         S_ISCHR(named.st_mode) && open_port.st_rdev == named.st_rdev;
}

// The prefix answers without a look at the file system. For other names lstat() does not follow a
// link, so a link to a pseudo-terminal fails the character-device test.
bool PseudoTerminalName(const std::string& name) {
  if (name.rfind("/dev/pts/", 0) == 0) return true;
  // The kernel's pseudo-terminal ends have the majors 136 to 143.
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
         major(st.st_rdev) <= 143;
}

const char* ConnectFailureText(ConnectStep step) {
  switch (step) {
    case ConnectStep::kOpen:
      return "Failure to open COM port";
    case ConnectStep::kNonBlocking:
      return "SetupComm() failed";
    case ConnectStep::kGetSettings:
      return "GetCommState() failed";
    case ConnectStep::kBuildMode:
      return "BuildCommDCB() failed";
    case ConnectStep::kSetSettings:
      return "SetCommState() failed";
    case ConnectStep::kTimeoutCheck:
      return "SetCommTimeouts() failed";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

// The errno and the terminal's owner are dropped here; only the failed step is passed on.
std::optional<ConnectStep> Connect(PortLayer& ports, const std::string& name, int& com_handle,
                                   termios& com_dcb) {
  return Connect(ports, name, LineSettings{}, com_handle, com_dcb).failed;
}

ConnectResult Connect(PortLayer& ports, const std::string& name, const LineSettings& line,
                      int& com_handle, termios& com_dcb) {
  // The lock of the open descriptor would refuse a second one.
  if (SameTerminal(name, com_handle)) Disconnect(ports, com_handle);
  const Result<int> opened = ports.Open(name);
  if (!opened) return {ConnectStep::kOpen, opened.error};
  const int fd = opened.value;
  // The owner is looked up through the open descriptor, and the terminal's name must be fetched
  // before the close. If that lookup fails, the name the caller gave is used.
  if (const std::optional<TerminalOwner> owner = PseudoTerminalOwner(fd)) {
    char terminal[256] = {};
    if (::ttyname_r(fd, terminal, sizeof terminal) != 0) terminal[0] = '\0';
    ports.Close(fd);
    return {ConnectStep::kOpen, EBUSY, owner, terminal[0] ? terminal : name};
  }
  // Every later failure goes through here, so the new descriptor is closed exactly once. The errno
  // comes from the step's own result, which the close cannot overwrite.
  const auto failed = [&](ConnectStep step, const Result<>& result) {
    ports.Close(fd);
    return ConnectResult{step, result.error};
  };
  // Where a serial driver would size its queues, the descriptor is made
  // non-blocking; a failure shows the queue step's message.
  if (const Result<> r = ports.SetNonBlocking(fd); !r) return failed(ConnectStep::kNonBlocking, r);
  termios settings{};
  if (const Result<> r = ports.GetSettings(fd, settings); !r)
    return failed(ConnectStep::kGetSettings, r);
  if (const Result<> r = ports.BuildSettings(settings, line); !r)
    return failed(ConnectStep::kBuildMode, r);
  if (const Result<> r = ports.SetSettings(fd, settings); !r)
    return failed(ConnectStep::kSetSettings, r);
  // The transfers keep their own deadlines: the time-outs are checked, not
  // set, and a failure shows the time-out step's message.
  if (const Result<> r = ports.CheckTimeouts(fd, kCommTimeouts); !r)
    return failed(ConnectStep::kTimeoutCheck, r);
  // After a reopening the handle is already -1, so this closes only an earlier port on a different
  // device.
  if (com_handle >= 0) ports.Close(com_handle);
  com_handle = fd;
  com_dcb = settings;
  return {};
}

void Disconnect(PortLayer& ports, int& com_handle) {
  // A second call finds -1 and does nothing, so a descriptor number that may since belong to
  // another file is not closed.
  if (com_handle < 0) return;
  ports.Close(com_handle);
  com_handle = -1;
}

std::string PortOpenDetail(int error, const std::string& name) {
  // A refused lock reports EWOULDBLOCK, whose own text would not speak of a busy port, so both
  // codes are worded as EBUSY.
  if (error == EWOULDBLOCK || error == EBUSY)
    return SystemReason(EBUSY) + ": another program holds the port";
  if (error != EACCES && error != EPERM) return SystemReason(error);
  // Serial devices belong to a group (usually dialout) whose members may
  // open them.
  struct stat st {};
  // Joining the group helps only if the group may both read and write; with mode 0640, for
  // example, the plain reason is returned.
  if (::stat(name.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
    return SystemReason(error);
  // A group id without an entry gives null, and the number is shown instead.
  const group* owner = ::getgrgid(st.st_gid);
  const std::string group_name = owner ? owner->gr_name : std::to_string(st.st_gid);
  return SystemReason(error) + ": " + name + " belongs to the group " + group_name +
         ", and only its members may open it (add your user to it, for example with \"sudo "
         "adduser $USER " +
         group_name + "\", then log in again)";
}

std::string ConnectFailureDetail(const ConnectResult& result, const std::string& name, int) {
  if (result.failed != ConnectStep::kOpen) return {};
  // Tested before the errno, which is EBUSY in this case and would be worded as another program
  // holding the port.
  if (result.terminal_of)
    return result.terminal + " is the terminal of " + result.terminal_of->program + " (pid " +
           std::to_string(result.terminal_of->pid) + "), not a board";
  return PortOpenDetail(result.error, name);
}

ApplyResult ApplyLineSettings(PortLayer& ports, int com_handle, const LineSettings& line,
                              termios& com_dcb) {
  termios old{};
  if (const Result<> read = ports.GetSettings(com_handle, old); !read)
    return {read.error, ApplyStep::kRead};
  // The change is made on a copy, so that the old record stays whole for the restoring write
  // below.
  termios wanted = old;
  if (const Result<> built = ports.BuildSettings(wanted, line); !built)
    return {built.error, ApplyStep::kBuild};
  const Result<> set = ports.SetSettings(com_handle, wanted);
  if (set) {
    com_dcb = wanted;
    return {};
  }
  // What the port now carries, then whatever part of the change it took is
  // undone.
  ApplyResult refused{set.error, ApplyStep::kWrite, LineSettingsOf(old)};
  termios back{};
  // Read before the restoring write, which would hide what the refused change left on the port. If
  // this read fails, the text leaves the read-back out.
  if (ports.GetSettings(com_handle, back)) refused.read_back = LineSettingsOf(back);
  ports.SetSettings(com_handle, old);
  return refused;
}

std::string ApplyFailureDetail(const ApplyResult& result, const LineSettings& line) {
  switch (result.failed) {
    case ApplyStep::kRead:
      return "The port's settings cannot be read: " + SystemReason(result.error);
    case ApplyStep::kBuild:
      return "These settings cannot be given to a port: " + DescribeLineSettings(line);
    case ApplyStep::kWrite:
      break;
  }
  // The system's reason when the write failed (a port that takes none of
  // the change says EINVAL), and what the port now carries.
  std::string why = SystemReason(result.error);
  // The semicolon appears only between two parts: a reason and a read-back give "reason; it read
  // back ...", a read-back alone starts without it.
  if (result.read_back)
    why += (why.empty() ? "" : "; ") + std::string("it read back ") +
           DescribeLineSettings(*result.read_back);
  if (why.empty()) why = "refused";
  return "The port did not take " + DescribeLineSettings(line) + " (" + why + "). It keeps " +
         DescribeLineSettings(result.kept) + ".";
}

}  // namespace brunsvoll
