#include "campaign/runner.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "check/board_check.h"
#include "core/failure_reasons.h"
#include "net/open_line.h"
#include "serial/port.h"

namespace brunsvoll::campaign {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kAnswerSize = 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What the driver's count of lost input grew by from `before` to `after`;
// nothing when the port keeps no count. A count that went back (a driver
// that reset it) starts again from nothing.
std::optional<std::uint64_t> Grown(std::optional<std::uint64_t> before,
                                   std::optional<std::uint64_t> after) {
  if (!before || !after) return std::nullopt;
  return *after >= *before ? *after - *before : 0;
}

// Bytes still waiting on the line from before: read and dropped.
void Discard(Line& line) {
  std::uint8_t buf[4096];
  for (int i = 0; i < 64; ++i) {
    const Result<std::size_t> r = line.Read(buf, std::chrono::milliseconds(0));
    if (!r || r.value == 0) return;
  }
}

// After a reopening: what is left of an answer that was cut off is read and
// dropped until the line has been quiet for longer than a board takes to
// drop a frame left unfinished (500 ms), so that the next frame starts clean.
constexpr auto kSettleQuiet = std::chrono::milliseconds(600);
constexpr auto kSettleLongest = std::chrono::seconds(5);

void Settle(Line& line) {
  std::uint8_t buf[4096];
  const auto end = Clock::now() + kSettleLongest;
  auto quiet_since = Clock::now();
  while (Clock::now() < end && Clock::now() - quiet_since < kSettleQuiet) {
    const Result<std::size_t> r = line.Read(buf, std::chrono::milliseconds(100));
    if (!r) return;
    if (r.value > 0) quiet_since = Clock::now();
  }
}

// A slow line's answer is read this much at a time (256 bytes: 133 ms at
// 19 200 baud), and a read that brings more than this beyond what the line
// carried since the last one shows bytes that come faster.
constexpr std::size_t kAnswerChunk = 256;
constexpr double kFasterBy = 16;

// The answer into `answer` as the line brings it, until it is full or
// `deadline` passes or a read fails (its error in `failure`); returns the
// count. A board that answers at the line rate sends a byte or two at a
// time, and a read as each comes would wake the thread a thousand times a
// frame. So while the bytes come no faster than `baud` carries them, the
// thread sleeps after each read until the next chunk can have come, waking
// at once when the line hangs up or its far end closes; bytes that come
// faster (a board that answers at once) are read as they come.
std::size_t CollectAnswer(Line& line, std::span<std::uint8_t> answer, Clock::time_point deadline,
                          std::uint32_t baud, int& failure) {
  constexpr std::chrono::milliseconds kNoWait(0);
  const double bytes_per_second = baud / 10.0;  // ten bits a byte, as AnswerTimeout
  std::size_t got = 0;
  for (auto last = Clock::now(); got < answer.size();) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // What has come; when nothing has, the first byte that comes and what
    // came with it.
    std::size_t brought = 0;
    Result<std::size_t> read = line.Read(answer.subspan(got), kNoWait);
    if (read && read.value == 0) {
      read = line.Read(answer.subspan(got, 1), left);
      if (read && read.value == 1 && got + 1 < answer.size()) {
        brought = 1;
        read = line.Read(answer.subspan(got + 1), kNoWait);
      }
    }
    brought += read.value;
    got += brought;
    if (!read) {
      failure = read.error;
      break;
    }
    if (brought == 0) break;  // the deadline
    const auto now = Clock::now();
    const double carried = std::chrono::duration<double>(now - last).count() * bytes_per_second;
    last = now;
    if (got == answer.size() || baud == 0 || line.WaitFd() < 0 ||
        static_cast<double>(brought) > carried + kFasterBy)
      continue;
    const std::size_t next = std::min(kAnswerChunk, answer.size() - got);
    const auto chunk_time = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(next) / bytes_per_second));
    // A wait for no input ends at its deadline, at a hang-up or when the far
    // end closes; what it reports, the next read reports.
    PollWait(line.WaitFd(), POLLRDHUP, std::min(deadline, now + chunk_time));
  }
  return got;
}

}  // namespace

std::chrono::milliseconds AnswerTimeout(std::uint32_t baud) {
  // Ten bits a byte (8N1; a little generous for more bits).
  const double seconds = 2.0 * (kFrameSize + kAnswerSize) * 10.0 / (baud ? baud : 1) + 0.25;
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

struct Runner::Shared {
  std::mutex mutex;
  std::size_t next_frame = 0;   // the next frame to take
  std::size_t next_result = 0;  // the next result the sink takes
  std::map<std::size_t, FrameResult> waiting;
  ResultSink* sink = nullptr;
  const std::function<void(const Progress&)>* progress = nullptr;
  Progress counts;
  Clock::time_point start;
  RunSummary summary;

  // Under the lock: the result, then every one it held back.
  void Deliver(FrameResult&& r) {
    counts.done++;
    if (r.verdict == Verdict::kPass) counts.passed++;
    if (FailsTheRun(r.verdict)) counts.failed++;
    counts.elapsed = Clock::now() - start;
    if (r.index != next_result) {
      waiting.emplace(r.index, std::move(r));
    } else {
      sink->Take(std::move(r));
      ++next_result;
      for (auto it = waiting.find(next_result); it != waiting.end();
           it = waiting.find(next_result)) {
        sink->Take(std::move(it->second));
        waiting.erase(it);
        ++next_result;
      }
    }
    if (*progress) (*progress)(counts);
  }
};

Runner::Runner(PortLayer& ports, RunOptions options)
    : ports_(ports), options_(std::move(options)) {}

Runner::~Runner() = default;

std::optional<PortFailure> Runner::Open() {
  for (std::size_t i = 0; i < options_.ports.size(); ++i) {
    const std::string& name = options_.ports[i];
    if (i < options_.borrowed.size() && options_.borrowed[i]) {
      lines_.push_back(options_.borrowed[i]);
      owned_.emplace_back();
      continue;
    }
    LineOpening opened = OpenLine(ports_, name, options_.line);
    if (!opened.opened) {
      const std::string detail = opened.local.failed && *opened.local.failed != ConnectStep::kOpen
                                     ? SystemReason(opened.local.error)
                                     : OpenFailureDetail(opened, name);
      std::string reason = OpenFailureText(opened);
      if (!detail.empty()) reason += ": " + detail;
      return PortFailure{name, reason};
    }
    lines_.push_back(opened.line.get());
    owned_.push_back(std::move(opened.line));
  }
  return std::nullopt;
}

FrameResult Runner::RunFrame(Line& line, const PlannedFrame& frame, int& failure) {
  FrameResult r;
  const auto start = Clock::now();
  Discard(line);
  const FrameBytes& bytes = *frame.bytes;
  const auto timeout = AnswerTimeout(options_.line.baud) + line.RoundTrip();
  // Input lost from here to the end of the answer is this frame's.
  const std::optional<std::uint64_t> lost_before = line.InputLost();
  const Result<std::size_t> write = line.Write(bytes, timeout);
  const std::size_t written = write.value;
  if (!write) failure = write.error;
  std::vector<std::uint8_t> answer(kAnswerSize);
  std::size_t got = 0;
  if (written == bytes.size())
    got = CollectAnswer(line, answer, start + timeout, options_.line.baud, failure);
  answer.resize(got);
  const std::optional<std::uint64_t> lost = Grown(lost_before, line.InputLost());
  Judge(bytes, std::move(answer), {frame.tolerance, frame.bit_exact || options_.bit_exact}, r);
  r.input_lost = lost;
  if (written != bytes.size())
    r.diagnosis = "the frame could not be sent: " + std::to_string(written) + " of " +
                  std::to_string(bytes.size()) + " bytes taken";
  r.seconds = Seconds(Clock::now() - start);
  if (failure != 0) {
    const std::string why = line.LossText(failure);
    r.diagnosis += "; " + (why.empty() ? "the port failed: " + SystemReason(failure) : why);
  }
  return r;
}

std::optional<Runner::Clock::duration> Runner::Reopen(std::size_t port) {
  const std::string& name = options_.ports[port];
  // A line of the run's own is closed; a borrowed one stays its owner's.
  if (owned_[port]) owned_[port].reset();
  lines_[port] = &NoPort();
  // A pseudo-terminal that went never comes back: its number goes to the
  // next program that asks for one, a stranger's line.
  if (PseudoTerminalName(name)) return std::nullopt;
  const auto start = Clock::now();
  for (;;) {
    LineOpening opened = OpenLine(ports_, name, options_.line);
    if (opened.opened) {
      const auto took = Clock::now() - start;
      lines_[port] = opened.line.get();
      owned_[port] = std::move(opened.line);
      Settle(*lines_[port]);
      return took;
    }
    if (Clock::now() - start + options_.reopen_every > options_.reopen_wait) return std::nullopt;
    if (options_.stop && options_.stop->load()) return std::nullopt;
    std::this_thread::sleep_for(options_.reopen_every);
  }
}

void Runner::Serve(std::size_t port, const Plan& plan, Shared& shared) {
  const std::string& name = options_.ports[port];
  int misses = 0;
  for (;;) {
    std::size_t index;
    {
      std::lock_guard lock(shared.mutex);
      if (options_.stop && options_.stop->load()) {
        shared.summary.stopped = shared.next_frame < plan.size();
        return;
      }
      if (shared.next_frame >= plan.size()) return;
      index = shared.next_frame++;
    }
    const PlannedFrame frame = plan.Frame(index);
    FrameResult r;
    int failure = 0;
    if (frame.bytes) {
      r = RunFrame(*lines_[port], frame, failure);
      r.port = name;
    } else {
      r.verdict = Verdict::kSkipped;
      r.tolerance = frame.tolerance.value_or(kDefaultCheckTolerance);
      r.tolerance_fixed = frame.tolerance.has_value();
      r.diagnosis = frame.problem;
      r.check_line = "not sent: " + frame.problem;
      r.bit_exact = kNotComputed;
    }
    r.index = frame.index;
    r.suite = frame.suite;
    r.name = frame.name;
    const bool miss = r.verdict == Verdict::kNoAnswer;
    // A line that failed is waited for before its frame is counted.
    std::optional<Clock::duration> back;
    if (failure != 0) {
      back = Reopen(port);
      char text[80];
      if (back)
        std::snprintf(text, sizeof text, "; reopened after %.1f s", Seconds(*back));
      else
        std::snprintf(text, sizeof text, "; it did not come back within %.1f s",
                      Seconds(options_.reopen_wait));
      r.diagnosis += PseudoTerminalName(name)
                         ? "; a pseudo-terminal that went does not come back (its link, as the "
                           "virtual board's COM7, follows the board)"
                         : text;
    }
    std::lock_guard lock(shared.mutex);
    PortSummary& summary = shared.summary.ports[port];
    if (frame.bytes) summary.frames++;
    shared.Deliver(std::move(r));
    misses = miss ? misses + 1 : (frame.bytes ? 0 : misses);
    if (back) {
      summary.reopened++;
      misses = 0;
    }
    if (failure != 0 && !back) {
      summary.given_up = true;
      summary.vanished = true;
      summary.given_up_after_frame = index;
      return;
    }
    if (misses >= options_.give_up_after) {
      summary.given_up = true;
      summary.given_up_after_frame = index;
      return;
    }
  }
}

RunSummary Runner::Run(const Plan& plan, ResultSink& sink,
                       const std::function<void(const Progress&)>& progress) {
  Shared shared;
  shared.sink = &sink;
  shared.progress = &progress;
  shared.start = Clock::now();
  shared.counts.total = plan.size();
  for (const std::string& name : options_.ports) shared.summary.ports.push_back({name});
  std::vector<std::thread> threads;
  for (std::size_t p = 0; p < lines_.size(); ++p)
    threads.emplace_back([this, p, &plan, &shared] { Serve(p, plan, shared); });
  for (auto& t : threads) t.join();
  // Every port was given up: the frames left are not sent.
  if (!shared.summary.stopped) {
    for (std::size_t i = shared.next_frame; i < plan.size(); ++i) {
      const PlannedFrame frame = plan.Frame(i);
      FrameResult r;
      r.index = i;
      r.suite = frame.suite;
      r.name = frame.name;
      r.tolerance = frame.tolerance.value_or(kDefaultCheckTolerance);
      r.tolerance_fixed = frame.tolerance.has_value();
      r.bit_exact = kNotComputed;
      r.verdict = frame.bytes ? Verdict::kNoAnswer : Verdict::kSkipped;
      r.diagnosis = frame.bytes ? "not sent: every port was given up" : frame.problem;
      r.check_line = "not sent: " + r.diagnosis;
      std::lock_guard lock(shared.mutex);
      shared.Deliver(std::move(r));
    }
  }
  shared.summary.done = shared.counts.done;
  shared.summary.total = plan.size();
  return shared.summary;
}

}  // namespace brunsvoll::campaign
