/*
 * Runs ser2net as a child process for a test and learns from /proc, not from its output, when it
 * is ready. Both constructors draw ports and call Start up to five times; Start writes the
 * configuration for the current ports, forks, and polls until the child itself holds a listening
 * socket on every port. Stop reaps the child and resets the state, and Restart is Stop followed by
 * Start with the ports kept. The run counter gives each start its own output file, which Output
 * joins in order.
 */
#include "ser2net.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace brunsvoll::testing {
namespace {

// The socket inodes listening on a TCP port of 127.0.0.1.
std::set<std::string> ListeningInodes(std::uint16_t port) {
  std::set<std::string> inodes;
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char local[64];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    // State 0A is a listening socket; connections through the same port show other states.
    if (address == local && state == "0A") inodes.insert(inode);
  }
  return inodes;
}

// Whether the process `pid` holds one of `inodes` among its descriptors.
bool Holds(pid_t pid, const std::set<std::string>& inodes) {
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    // The link of a socket reads "socket:[12345]": 14 characters, of which substr(8, 5) keeps
    // "12345".
    if (target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9)))
      return true;
  }
  return false;
}

}  // namespace

bool HaveSer2net() { return ::access(kSer2net, X_OK) == 0; }

std::uint16_t FreeLoopbackPort() {
  // Mixing in the process id makes tests that run side by side draw different sequences.
  static std::mt19937 random(static_cast<unsigned>(::getpid()) ^
                             static_cast<unsigned>(std::random_device{}()));
  for (;;) {
    const auto port = static_cast<std::uint16_t>(20000 + random() % 12768);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is only probed, not reserved: it can be taken again before ser2net binds it, which
    // is why the constructors retry with new ports.
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    if (free) return port;
  }
}

Ser2net::Ser2net(const TempDir& dir, std::vector<Connection> connections)
    : dir_(dir), connections_(std::move(connections)) {
  for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
    ports_.clear();
    for (std::size_t i = 0; i < connections_.size(); ++i) ports_.push_back(FreeLoopbackPort());
    listening_ = Start();
  }
}

Ser2net::Ser2net(const TempDir& dir, const std::string& config, std::size_t ports)
    : dir_(dir), template_(config) {
  for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
    ports_.clear();
    for (std::size_t i = 0; i < ports; ++i) ports_.push_back(FreeLoopbackPort());
    listening_ = Start();
  }
}

std::string Ser2net::Config() const {
  if (!template_.empty() || connections_.empty()) {
    std::string config = template_;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      // The closing "@" keeps the mark of port 1 from matching inside "@PORT10@".
      const std::string mark = "@PORT" + std::to_string(i) + "@";
      for (auto at = config.find(mark); at != std::string::npos; at = config.find(mark))
        config.replace(at, mark.size(), std::to_string(ports_[i]));
    }
    return config;
  }
  std::string config;
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    const Connection& c = connections_[i];
    config += "connection: &c" + std::to_string(i) + "\n";
    config += std::string("  accepter: ") + (c.rfc2217 ? "telnet(rfc2217)," : "") +
              "tcp,127.0.0.1," + std::to_string(ports_[i]) + "\n";
    config += "  connector: serialdev," + c.device + "," + c.serial + ",local\n";
  }
  return config;
}

bool Ser2net::Start() {
  // Counted before the file is named, so the first run writes ser2net.1.out and Output can count
  // from 1.
  ++runs_;
  const std::string config = dir_.Write("ser2net.yaml", Config());
  const std::string out = dir_ / ("ser2net." + std::to_string(runs_) + ".out");
  pid_ = ::fork();
  if (pid_ == 0) {
    // Opening stdout truncates the file, so stderr comes second and appends.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr))
      ::_exit(127);
    ::execl(kSer2net, kSer2net, "-n", "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // An early end, as on a port clash, is reaped here, and pid_ is cleared so that Stop never
    // signals a process id that is no longer ours.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    bool all = true;
    // Asking for the child's own descriptors keeps a stranger listening on the same port from
    // passing for ser2net.
    for (const std::uint16_t p : ports_) all = all && Holds(pid_, ListeningInodes(p));
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

std::string Ser2net::Name(std::size_t i) const {
  const bool rfc2217 = connections_.empty() ? true : connections_.at(i).rfc2217;
  return std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" + std::to_string(Port(i));
}

void Ser2net::Stop() {
  // Lets the destructor follow an explicit Stop, and keeps kill from getting -1, which would
  // signal every process it may.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  listening_ = false;
}

bool Ser2net::Restart() {
  Stop();
  // The ports were ours a moment ago; another program may take one meanwhile.
  for (int attempt = 0; attempt < 50 && !listening_; ++attempt) {
    // ports_ is left alone here, so names handed out by Name stay valid after a restart.
    listening_ = Start();
    if (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return listening_;
}

std::string Ser2net::Output() const {
  std::string all;
  for (int i = 1; i <= runs_; ++i)
    all += ReadFile(dir_ / ("ser2net." + std::to_string(i) + ".out"));
  return all;
}

}  // namespace brunsvoll::testing
