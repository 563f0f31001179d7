// Reception: the "Receive" handler's own cost for a 4096-byte read, with the
// bytes already waiting (no wait for data), into an empty log and into one
// of 1 000 000 lines; and what the log costs in memory at the full line rate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "serial/reception.h"
#include "support/bench_support.h"

namespace brunsvoll::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLineRate = 1920;  // bytes a second at 19200 baud, 10 bits a byte

// A pseudo-terminal whose one end plays the board.
struct Board {
  Board() {
    termios raw{};
    cfmakeraw(&raw);
    char pty_name[128] = {};
    openpty(&board, &line, pty_name, &raw, nullptr);
    name = pty_name;
  }
  ~Board() {
    close(board);
    close(line);
  }
  // Sends `bytes` and returns once they wait at the program's end: the
  // terminal's read queue holds 4095 of them, the kernel passes the rest on
  // as soon as the read makes room.
  void SendAndSettle(const std::string& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(board, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    const int settled = std::min(static_cast<int>(bytes.size()), 4095);
    for (int waiting = 0; waiting < settled;) {
      ioctl(line, FIONREAD, &waiting);
      if (waiting < settled) std::this_thread::yield();
    }
  }
  int board = -1, line = -1;
  std::string name;
};

std::string Bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) >> 1);
  return s;
}

double empty_log_ns = 0;

// range(0): lines in the log before the reads. The log is filled with the
// listings of 1920-byte reads, one a second at the full line rate: 60 full
// lines and one empty line each.
void BM_Receive4096Bytes(benchmark::State& state) {
  SilentDialogs dialogs;
  Application app(dialogs, PosixFiles());
  StartUp(app);
  Board board;
  Form1->Edit4->setText(QString::fromStdString(board.name));
  Form1->Button4->click();
  if (!Form1->Button5->isEnabled()) {
    state.SkipWithError("no connection");
    return;
  }

  const std::string second = Bytes(1920, 7);
  const auto listing =
      ReceptionListing({reinterpret_cast<const std::uint8_t*>(second.data()), second.size()});
  const long before = ResidentBytes();
  while (Form1->Log().Count() < state.range(0)) {
    for (int r = 0; r < 100 && Form1->Log().Count() < state.range(0); ++r)
      for (const auto& line : listing) Form1->Log().Append(line);
    Form1->Log().Flush();
  }
  QApplication::processEvents();
  const long lines = Form1->Log().Count();
  if (lines > 1) {
    const double per_line = double(ResidentBytes() - before) / double(lines);
    const double lines_per_second = double(listing.size()) * kLineRate / double(second.size());
    state.counters["bytes_per_stored_line"] = per_line;
    state.counters["hours_per_gigabyte"] = 1e9 / (per_line * lines_per_second * 3600);
  }

  const std::string read = Bytes(4096, 11);
  double total_ns = 0;
  for (auto _ : state) {
    board.SendAndSettle(read);
    const auto start = Clock::now();
    Form1->Button5->click();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    state.SetIterationTime(ns / 1e9);
    total_ns += ns;
    if (state.range(0) == 0) Form1->Log().Clear();  // keep the empty log empty
  }
  const double mean_ns = total_ns / double(state.iterations());
  if (state.range(0) == 0)
    empty_log_ns = mean_ns;
  else if (empty_log_ns > 0)
    state.counters["ratio_to_empty_log"] = mean_ns / empty_log_ns;
  state.counters["log_lines"] = double(lines);
  delete Form1;
  Form1 = nullptr;
  QApplication::processEvents();
}
BENCHMARK(BM_Receive4096Bytes)
    ->Arg(0)
    ->Arg(1000000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brunsvoll::bench
