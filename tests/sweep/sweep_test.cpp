// brunsvoll-sweep against real brunsvoll-board processes on pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "board.h"
#include "board_process.h"
#include "campaign/frames.h"
#include "check/fault_catalogue.h"
#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// Frames out of range are counted apart from passed and failed ones, 96 + 5 = 101, and do not make
// the run fail: the exit status stays 0.
TEST(Sweep, ACorrectBoardPassesEveryFrameAndTheRunExitsZero) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const auto r = Sweep(dir, {"--port", board.Port(), "impulses", "constant", "edges", "random:20:1",
                             "--report", "out"});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  EXPECT_EQ(Totals(summary),
            "totals: 101 frames, 96 passed, 0 failed, 0 no answer, 5 out of range, 0 skipped");
  EXPECT_NE(r.out.find("totals: 101 frames, 96 passed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("edge-max  " + board.Port() + "  OUT OF RANGE"), std::string::npos);
  // The board transformed all 101, so the five out of range were sent like the others and not held
  // back.
  EXPECT_EQ(Transformed(board_dir), 101);
  for (const char* file : {"summary.txt", "results.csv", "junit.xml", "report.html"})
    EXPECT_TRUE(Exists(dir / ("out/" + std::string(file)))) << file;
  // Progress on a standard error that is no terminal: plain lines.
  EXPECT_NE(r.err.find("progress: 101 of 101 frames, 96 passed, 0 failed"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

TEST(Sweep, AFaultyBoardFailsTheRunAndTheReportNamesItsFrames) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  const auto r = Sweep(dir, {"--port", board.Port(), "constant", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  const auto lines = FrameLines(ReadFile(dir / "out/summary.txt"));
  ASSERT_EQ(lines.size(), 7u);
  for (const std::string& line : lines) {
    // Bit 12 flipped in one word moves it by 2^12 = 4096, and since the rest of the answer is
    // right, that is the largest error in each of the seven frames.
    EXPECT_NE(line.find("  FAIL  max error 4096.00 at bin 37 im"), std::string::npos) << line;
    EXPECT_NE(line.find("  diagnosis: flip-bit: the answer is the reference with: bit 12 of bin "
                        "37's imaginary word"),
              std::string::npos)
        << line;
    // Standard output must carry each frame line of the summary whole, up to its line feed, so
    // that the two cannot drift apart.
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << "on standard output: " << line;
  }
  EXPECT_TRUE(lines[0].starts_with("constant-im-1023  " + board.Port() + "  FAIL")) << lines[0];
  // The frame sent and the answer received, kept for the replay.
  const auto frame = campaign::FrameByName("constant-255");
  EXPECT_EQ(ReadFile(dir / "out/frames/00003-constant-255.sent"),
            std::string(frame->begin(), frame->end()));
  // An answer is 128 bins, each a real and an imaginary word of four bytes: 128 * 2 * 4 = 1024.
  EXPECT_EQ(ReadFile(dir / "out/frames/00003-constant-255.answer").size(), 1024u);
  // The replay, with no board: the same figures.
  board.Stop();
  // The board is stopped first, so these figures can come only from the frames and answers kept in
  // out.
  const auto replay = Sweep(dir, {"--replay", "out"});
  EXPECT_EQ(replay.status, 1) << replay.err;
  for (const std::string& line : lines)
    EXPECT_NE(replay.out.find(line + "\n"), std::string::npos) << line << "\n" << replay.out;
  // A replay can write a report of its own; its frame lines must equal those of the live run, port
  // name included.
  const auto again = Sweep(dir, {"--replay", "out", "--report", "replayed"});
  EXPECT_EQ(FrameLines(ReadFile(dir / "replayed/summary.txt")), lines);
  // A new report in the same folder keeps only its own frames; the user's
  // files there stay.
  dir.Write("out/frames/notes.txt", "mine");
  TempDir good_dir;
  BoardProcess good(good_dir, {"--no-link", "--fast"});
  EXPECT_EQ(Sweep(dir, {"--port", good.Port(), "constant", "--report", "out"}).status, 0);
  // All seven frames pass this time, so none is kept: the .sent and .answer files of the failed
  // run must be gone, while index.txt is there even with no frame kept.
  EXPECT_EQ(Entries(dir / "out/frames"), (std::vector<std::string>{"index.txt", "notes.txt"}));
}

// Every fault of the check's catalogue, played by the board: the run fails
// and every failing frame names the fault.
class SweepFaults : public ::testing::TestWithParam<std::string> {};

// One instance runs for each name in the catalogue, so a fault added there is tested here without
// a change to this file.
TEST_P(SweepFaults, EveryFaultOfTheCatalogueFailsTheRunAndIsNamed) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast", "--fault", GetParam()});
  // Without a port there is nothing to sweep; the board's standard error is shown, as it may tell
  // why the fault was not taken up.
  ASSERT_FALSE(board.Port().empty()) << ReadFile(board_dir / "err");
  const auto r =
      Sweep(dir, {"--port", board.Port(), "impulses", "edges", "random:8:1", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err << r.out;
  int failed = 0;
  for (const std::string& line : FrameLines(ReadFile(dir / "out/summary.txt"))) {
    // A fault need not spoil every frame, so lines with another verdict are passed over and only
    // the failing ones must name it.
    if (line.find("  FAIL  ") == std::string::npos) continue;
    ++failed;
    EXPECT_NE(line.find("  diagnosis: "), std::string::npos);
    // The search starts at the diagnosis, so that the fault's name elsewhere in the line, say in
    // the port's path, cannot satisfy it.
    EXPECT_NE(line.substr(line.find("  diagnosis: ")).find(GetParam()), std::string::npos) << line;
    EXPECT_NE(line.find("  bit-exact no: "), std::string::npos) << line;
  }
  // Guards the loop above: with no failing line it would have checked nothing and still passed.
  EXPECT_GT(failed, 0);
}

std::vector<std::string> FaultNames() {
  std::vector<std::string> names;
  for (const FaultRow& row : FaultCatalogue()) names.push_back(row.name);
  return names;
}

// GoogleTest takes only letters, digits and underscores in these names, so little-endian becomes
// little_endian. The results must stay unique: two faults that differ only in - against _ would
// clash.
INSTANTIATE_TEST_SUITE_P(Catalogue, SweepFaults, ::testing::ValuesIn(FaultNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(Sweep, ABoardThatStopsIsNoAnswerAndItsFramesGoToTheOtherPort) {
  TempDir dir, dir_a, dir_b;
  // At 115200 baud an answer takes 89 ms, so the run lasts long enough for
  // one board to go away in its middle. Its port goes with it, and a
  // pseudo-terminal's own name never comes back to it.
  BoardProcess a(dir_a, {"--no-link", "--baud", "115200"});
  BoardProcess b(dir_b, {"--no-link", "--baud", "115200"});
  // The thread writes r and this one reads it only after join(), so it needs no lock.
  ProcessResult r;
  std::thread run([&] {
    r = Sweep(dir, {"--port", a.Port(), "--port", b.Port(), "--baud", "115200", "random:30:4",
                    "--report", "out"});
  });
  // At 89 ms an answer, a board gives at most five in 500 ms (5 * 89 = 445), so the two together
  // are far from done with 30 frames, yet the second has had time for its first.
  std::this_thread::sleep_for(500ms);
  b.Stop();
  run.join();
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  // The frame the second board had in hand when it stopped is reported as unanswered and not run
  // again on the other port: 29 + 1 = 30.
  EXPECT_EQ(Totals(summary),
            "totals: 30 frames, 29 passed, 0 failed, 1 no answer, 0 out of range, 0 skipped");
  EXPECT_NE(summary.find("port " + b.Port() + ": "), std::string::npos);
  EXPECT_NE(summary.find("given up when it did not come back"), std::string::npos) << summary;
  EXPECT_NE(summary.find("; a pseudo-terminal that went does not come back"), std::string::npos)
      << summary;
  EXPECT_NE(r.out.find("port " + b.Port() + " given up: it did not come back"), std::string::npos)
      << r.out;
  int on_a = 0, on_b_passed = 0, no_answer_b = 0;
  for (const std::string& line : FrameLines(summary)) {
    // The two spaces on either side of the port match its whole column, so a name ending in 1 is
    // not taken for one ending in 10.
    if (line.find("  " + a.Port() + "  PASS") != std::string::npos) ++on_a;
    if (line.find("  " + b.Port() + "  PASS") != std::string::npos) ++on_b_passed;
    if (line.find("  " + b.Port() + "  NO ANSWER") != std::string::npos) ++no_answer_b;
  }
  EXPECT_EQ(no_answer_b, 1);
  EXPECT_GE(on_b_passed, 1) << "the second board answered before it stopped";
  EXPECT_EQ(on_a + on_b_passed, 29);
  // The first board's own log agrees with the report: it transformed just the frames credited to
  // it.
  EXPECT_EQ(Transformed(dir_a), on_a);
}

TEST(Sweep, ABoardThatAnswersNothingIsGivenUpAfterThreeFramesInARow) {
  TempDir dir, dir_a;
  // At the line rate of 115200 baud the board runs the frames while the
  // silent line waits out its three answers.
  BoardProcess a(dir_a, {"--no-link", "--baud", "115200"});
  Board silent;  // a line that stays up, with nobody answering on it
  const auto r = Sweep(dir, {"--port", silent.name(), "--port", a.Port(), "--baud", "115200",
                             "random:30:4", "--report", "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  // The three frames spent on the silent line keep their verdict and are not sent again elsewhere,
  // which leaves 30 - 3 = 27 for the board; they also make the exit status 1.
  EXPECT_EQ(Totals(summary),
            "totals: 30 frames, 27 passed, 0 failed, 3 no answer, 0 out of range, 0 skipped");
  EXPECT_NE(summary.find("given up after frames without an answer in a row"), std::string::npos)
      << summary;
  EXPECT_NE(r.out.find("port " + silent.name() + " given up: frames without an answer in a row"),
            std::string::npos)
      << r.out;
}

TEST(Sweep, APortThatCannotBeOpenedIsAnErrorWithTheSystemsReason) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  const auto r = Sweep(
      dir, {"--port", board.Port(), "--port", dir / "no-such-port", "impulses", "--report", "out"});
  EXPECT_EQ(r.status, 2);
  // The / of TempDir binds tighter than +, so the path is joined before the message is put
  // together around it.
  EXPECT_NE(r.err.find("brunsvoll-sweep: cannot open the port " + dir / "no-such-port" +
                       ": Failure to open COM port: No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(dir / "out")) << "no report of a run that was not made";
  // The good port comes first on the command line and still gets no frame: every port must open
  // before the first frame is sent.
  EXPECT_EQ(Transformed(board_dir), 0);
  // A regular file exists and can be opened, but has no terminal settings to read, so it fails one
  // step later than the missing port and with another reason.
  dir.Write("plain", "not a terminal");
  const auto plain = Sweep(dir, {"--port", "plain", "impulses", "--report", "out"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("cannot open the port plain: GetCommState() failed"), std::string::npos)
      << plain.err;
}

TEST(Sweep, UsageAndSuitesThatCannotBeReadExitTwo) {
  TempDir dir;
  // The port p is never made, yet no case expects a complaint about it: options and suites must be
  // checked before a port is opened, or the wrong message would come first.
  const struct {
    std::vector<std::string> args;
    std::string message;
    bool usage;  // a usage error: its reason, then where the options are told
  } cases[] = {
      {{}, "no --port given", true},
      {{"--port", "p", "--report", "out"}, "no SUITE given", true},
      {{"--port", "p", "impulses"}, "no --report DIR given", true},
      {{"--port"}, "--port needs a value", true},
      {{"--port", "p", "--baud", "fast", "impulses", "--report", "o"},
       "--baud needs a rate from 50 to 4000000, not fast",
       true},
      {{"--port", "p", "--tolerance", "-1", "impulses", "--report", "o"},
       "--tolerance needs a whole number from 0, not -1",
       true},
      {{"--frobnicate"}, "unknown option --frobnicate", true},
      {{"--replay", "r", "--port", "p"}, "--replay takes no ports and no suites", true},
      {{"--port", "p", "impulse", "--report", "o"},
       "no built-in suite is called impulse",
       false},
      {{"--port", "p", "missing.suite", "--report", "o"},
       "cannot read the suite file",
       false},
      {{"--replay", "nothing"}, "cannot read nothing/frames/index.txt", false},
  };
  for (const auto& c : cases) {
    const auto r = Sweep(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find("brunsvoll-sweep: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << "not the whole help:\n" << r.err;
    // A usage error must be these two lines and nothing else; for the other cases only the start
    // of the message is fixed.
    if (c.usage) {
      EXPECT_EQ(r.err, "brunsvoll-sweep: " + c.message +
                           "\nTry 'brunsvoll-sweep --help' for more information.\n");
    }
  }
  const auto help = Sweep(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: brunsvoll-sweep --port PORT")) << help.out;
  const auto version = Sweep(dir, {"--version"});
  // The version macro must be a string literal, as it is joined to its neighbours at compile time.
  EXPECT_EQ(version.out, "brunsvoll-sweep " BRUNSVOLL_VERSION "\n");
}

TEST(Sweep, UserFramesAreSentByNameAndAFileThatIsNoFrameIsSkippedUnsentAndFailsTheRun) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  const auto frame = campaign::FrameByName("cos-1-1000");
  dir.Write("frames/mine.bin", std::string(frame->begin(), frame->end()));
  // Cut to 100 bytes the file is no whole frame. At four bytes a word, the 22 words and 3 bytes of
  // the message make 91, so nine of the 100 are not counted as words.
  dir.Write("frames/broken.bin", std::string(frame->begin(), frame->begin() + 100));
  dir.Write("nightly.suite", "# the nightly run\nframes tolerance 32\nimpulses\n");
  const auto r = Sweep(dir, {"--port", board.Port(), "nightly.suite", "--report", "out"});
  EXPECT_EQ(r.status, 1) << "a frame meant to run and not sent fails the run\n" << r.err << r.out;
  const std::string summary = ReadFile(dir / "out/summary.txt");
  EXPECT_NE(summary.find("broken.bin  -  SKIPPED  diagnosis: not one frame of 128 words: read as "
                         "a binary image, the frame holds 22 words and 3 bytes; 128 needed"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("mine.bin  " + board.Port() + "  PASS"), std::string::npos);
  // The suite holds the folder's two files and the impulses: 67 - 2 = 65 impulses, and with
  // mine.bin 66 are sent and pass.
  EXPECT_EQ(Totals(summary),
            "totals: 67 frames, 66 passed, 0 failed, 0 no answer, 0 out of range, 1 skipped");
  EXPECT_EQ(Transformed(board_dir), 66) << "the broken file is never sent";
  EXPECT_EQ(r.out.find("no frame was sent"), std::string::npos) << r.out;
  const auto junit = JunitCounts(JUNIT_COUNTS, dir / "out/junit.xml");
  // In junit.xml the unsent file is an error, not a skipped case, so that a reader of that file
  // alone also sees the run fail. The line feeds on both ends make the match a whole line.
  EXPECT_NE(junit.out.find("\ncases 67 failures 0 errors 1 skipped 0\n"), std::string::npos)
      << junit.out << junit.err;
  EXPECT_NE(junit.out.find("\ncase frames/broken.bin error 0\n"), std::string::npos) << junit.out;
}

// Starts the sweep with standard error on `err_fd`; its pid.
pid_t Start(const TempDir& dir, const std::vector<std::string>& args, int err_fd) {
  // Returns while the sweep still runs, so that the caller can signal it or watch its terminal.
  // The caller keeps its own copy of err_fd and must close it, and must reap the child.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err_fd, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    // execv wants a list of non-const pointers ended by a null one; it does not write to the
    // strings, so the casts do no harm.
    std::vector<char*> argv{const_cast<char*>(BRUNSVOLL_SWEEP)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(BRUNSVOLL_SWEEP, argv.data());
    // Reached only if execv failed. _exit ends the child at once, so it neither runs on into the
    // tests nor flushes output buffers copied from the parent.
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 for a process ended by a signal, so that death by SIGINT cannot pass for
// a status of 1.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Sweep, CtrlCStopsAfterTheFrameBeingRunAndStillWritesTheReport) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--baud", "115200"});
  const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = Start(
      dir, {"--port", board.Port(), "--baud", "115200", "random:100:2", "--report", "out"}, err);
  close(err);
  // At about 89 ms an answer, 600 ms leaves time for some six frames, while all 100 would need
  // nearly nine seconds: the signal falls inside the run.
  std::this_thread::sleep_for(600ms);
  kill(pid, SIGINT);
  // The sweep must catch the signal and exit by itself; a run cut short counts as failed though
  // each frame it ran passed.
  EXPECT_EQ(Wait(pid), 1);
  const std::string summary = ReadFile(dir / "out/summary.txt");
  const auto lines = FrameLines(summary);
  EXPECT_GE(lines.size(), 2u);
  EXPECT_LT(lines.size(), 100u);
  for (const std::string& line : lines) EXPECT_NE(line.find("  PASS  "), std::string::npos) << line;
  EXPECT_NE(summary.find("stopped by the user: " + std::to_string(lines.size()) + " of 100 frames"),
            std::string::npos)
      << summary;
  // The closing tag shows that the file was written to its end.
  EXPECT_NE(ReadFile(dir / "out/junit.xml").find("</testsuites>"), std::string::npos);
  // The frame in hand at the signal is finished and reported: the board transformed no frame that
  // the summary lacks.
  EXPECT_EQ(static_cast<std::size_t>(Transformed(board_dir)), lines.size());
}

TEST(Sweep, OnATerminalTheProgressIsABarRedrawnInPlace) {
  TempDir dir, board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  int master = -1, slave = -1;
  // The slave end becomes the sweep's standard error, which makes it a terminal to the program;
  // what is drawn there is read at the master end.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = Start(dir, {"--port", board.Port(), "constant", "--report", "out"}, slave);
  close(slave);
  // Read until the program has ended and its end of the terminal is closed.
  std::string shown;
  int status = -1;
  for (const auto end = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < end;) {
    // Reading goes on while the child runs, since a terminal's buffer is finite and a child
    // blocked on a full one would never end. WNOHANG keeps the check below from blocking the
    // reads; after ten seconds without an end, status stays -1 and the test fails.
    shown += ReadFor(master, 100000, 50ms);
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) {
      status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
      break;
    }
  }
  // The child may have drawn its last bar between the final read in the loop and its end, so the
  // rest is fetched here.
  shown += ReadFor(master, 100000, 50ms);
  close(master);
  EXPECT_EQ(status, 0);
  // The carriage return before the bar is what redraws it in place; at 7 of 7 frames all 30 cells
  // are filled.
  EXPECT_NE(shown.find("\r[##############################]  7/7 frames  7 passed  0 failed"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("progress: "), std::string::npos);
}

}  // namespace
}  // namespace brunsvoll::testing
