// brunsvoll-sweep's report as its readers meet it: frame files and ports
// whose names hold any bytes, read back by Python's csv module and
// python3-junitparser and replayed; and a run killed in its middle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "campaign/frames.h"
#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// A frame file's name and how the report writes it.
struct OddName {
  std::string file;
  std::string written;
};

const OddName kNames[] = {
    {"feff-\xEF\xBF\xBE.bin", "feff-\\xef\\xbf\\xbe.bin"},  // U+FFFE
    {"ffff-\xEF\xBF\xBF.bin", "ffff-\\xef\\xbf\\xbf.bin"},  // U+FFFF
    {"surrogate-\xED\xA0\x80.bin", "surrogate-\\xed\\xa0\\x80.bin"},
    {"latin1-caf\xE9.bin", "latin1-caf\\xe9.bin"},
    {"cut-\xE2\x82.bin", "cut-\\xe2\\x82.bin"},  // a character cut short
    {"lf-x\nx  COM7  PASS  forged\ntotals: 1 frames.bin",
     "lf-x\\nx  COM7  PASS  forged\\ntotals: 1 frames.bin"},
    {"cr-x\rx.bin", "cr-x\\rx.bin"},
    {"tab-x\tx.bin", "tab-x\\tx.bin"},
    {"esc-\x1b[2J\x7f.bin", "esc-\\x1b[2J\\x7f.bin"},
    {"backslash-x\\nx.bin", "backslash-x\\\\nx.bin"},
    {"nel-\xC2\x85.bin", "nel-\\xc2\\x85.bin"},         // U+0085, a line end to some readers
    {"ls-\xE2\x80\xA8.bin", "ls-\\xe2\\x80\\xa8.bin"},  // U+2028
    {"utf8-caf\xC3\xA9 \xE2\x82\xAC <&>, \"q\".bin",
     "utf8-caf\xC3\xA9 \xE2\x82\xAC <&>, \"q\".bin"},
};

// A campaign over a folder of frame files with the names above, through a
// port whose name holds a line feed, against a board that fails every frame
// (so that each is kept and replayed).
struct NamesRun {
  TempDir dir, board_dir;
  std::string port, written_port;
  ProcessResult result;

  NamesRun() {
    EXPECT_EQ(mkdir((dir / "odd").c_str(), 0777), 0);
    const auto frame = campaign::FrameByName("cos-1-1000");
    for (const OddName& n : kNames)
      dir.Write("odd/" + n.file, std::string(frame->begin(), frame->end()));
    port = dir / "COM\nport  PASS  forged";
    written_port = dir / "COM\\nport  PASS  forged";
    BoardProcess board(board_dir, {"--link", port, "--fast", "--flip-bit", "37:im:12"});
    result = Sweep(dir, {"--port", port, "odd", "--report", "out"});
  }
  // The report read by Python's csv module and python3-junitparser.
  std::vector<std::string> Read(const std::string& folder) const {
    const auto r = RunProcess({"/usr/bin/python3", READ_REPORT, dir / folder}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out);
  }
};

TEST(SweepReportNames, JunitParsesWhateverBytesTheNamesHold) {
  NamesRun run;
  EXPECT_EQ(run.result.status, 1) << run.result.err;
  const auto read = run.Read("out");
  EXPECT_EQ(Count(read, "junit tests 13 failures 13 errors 0 skipped 0"), 1u)
      << ReadFile(run.dir / "out/junit.xml");
  for (const OddName& n : kNames) EXPECT_EQ(Count(read, "junit " + n.written), 1u) << n.written;
}

TEST(SweepReportNames, EachFrameIsOneLineInTheSummaryAndOnStandardOutput) {
  NamesRun run;
  ASSERT_EQ(run.result.status, 1) << run.result.err;
  const auto summary = Lines(ReadFile(run.dir / "out/summary.txt"));
  // The title, a line per frame, the totals, the port's line, the suite's
  // line and the one diagnosis with the first names.
  ASSERT_EQ(summary.size(), 1 + std::size(kNames) + 4) << ReadFile(run.dir / "out/summary.txt");
  EXPECT_TRUE(summary[0].ends_with(" on " + run.written_port + " at 19200 baud")) << summary[0];
  EXPECT_EQ(summary[summary.size() - 4],
            "totals: 13 frames, 0 passed, 13 failed, 0 no answer, 0 out of range, 0 skipped");
  EXPECT_EQ(summary[summary.size() - 3], "port " + run.written_port + ": 13 frames");
  EXPECT_EQ(summary[summary.size() - 2],
            "suite odd: 13 frames, 0 passed, 13 failed, 0 no answer, 0 out of range, 0 skipped");
  EXPECT_TRUE(summary.back().starts_with(
      "diagnosis FAIL  13 frames  flip-bit: bit 12 of bin 37's imaginary word  ("))
      << summary.back();
  EXPECT_TRUE(summary.back().ends_with(" and 5 more)")) << summary.back();
  const auto out = Lines(run.result.out);
  ASSERT_EQ(out.size(), std::size(kNames) + 2) << run.result.out;  // and "report: out"
  for (const OddName& n : kNames) {
    const std::string start = n.written + "  " + run.written_port + "  FAIL  max error ";
    EXPECT_EQ(std::count_if(summary.begin(), summary.end(),
                            [&](const std::string& l) { return l.starts_with(start); }),
              1)
        << start;
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [&](const std::string& l) { return l.starts_with(start); }),
              1)
        << start;
  }
}

TEST(SweepReportNames, EveryFileIsUtf8AndTheReplayGivesTheNamesBack) {
  NamesRun run;
  ASSERT_EQ(run.result.status, 1) << run.result.err;
  const auto read = run.Read("out");
  for (const char* file :
       {"summary.txt", "results.csv", "junit.xml", "report.html", "frames/index.txt"})
    EXPECT_EQ(Count(read, std::string("utf8 ") + file + " ok"), 1u) << file;
  for (const OddName& n : kNames) EXPECT_EQ(Count(read, "csv " + n.written), 1u) << n.written;
  const std::string page = ReadFile(run.dir / "out/report.html");
  EXPECT_NE(page.find(">utf8-caf\xC3\xA9 \xE2\x82\xAC &lt;&amp;&gt;, &quot;q&quot;.bin<"),
            std::string::npos);
  EXPECT_NE(page.find(">lf-x\\nx  COM7  PASS  forged\\ntotals: 1 frames.bin<"), std::string::npos);
  // The index keeps every name so that the replay reads it back as it was:
  // the replay's report names every frame as the run's did.
  const auto replay = Sweep(run.dir, {"--replay", "out", "--report", "replayed"});
  EXPECT_EQ(replay.status, 1) << replay.err;
  EXPECT_EQ(FrameLines(ReadFile(run.dir / "replayed/summary.txt")),
            FrameLines(ReadFile(run.dir / "out/summary.txt")));
  EXPECT_EQ(run.Read("replayed"), read);
}

// Something other than a regular file where the report writes one, as a
// careless lab leaves a folder: refused by name before anything is sent,
// and left as it is.
struct NotAFile {
  const char* file;
  std::function<int(const TempDir&, const std::string&)> make;
  const char* kind;
  mode_t type;
};

const NotAFile kNotFiles[] = {
    {"summary.txt", [](const TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600); },
     "a FIFO", S_IFIFO},
    {"frames/index.txt",
     [](const TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600); }, "a FIFO",
     S_IFIFO},
    {"results.csv", [](const TempDir&, const std::string& p) { return mkdir(p.c_str(), 0700); },
     "a folder", S_IFDIR},
    {"junit.xml", [](const TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600); },
     "a FIFO", S_IFIFO},
    // The test's own null device: what is written to it is lost.
    {"report.html",
     [](const TempDir&, const std::string& p) {
       return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3));
     },
     "a character device", S_IFCHR},
    {"summary.txt",
     [](const TempDir& d, const std::string& p) {
       return symlink(d.MakeDevice("null", TempDir::Device::kNull).c_str(), p.c_str());
     },
     "a character device", S_IFLNK},
};

TEST(SweepReportFolder, AFileThatIsNoRegularFileIsRefusedBeforeAnythingIsSent) {
  for (const NotAFile& c : kNotFiles) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.kind);
    TempDir dir, board_dir;
    BoardProcess board(board_dir, {"--no-link", "--fast"});
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir / "out/frames").c_str(), 0777), 0);
    const std::string path = dir / ("out/" + std::string(c.file));
    ASSERT_EQ(c.make(dir, path), 0) << std::strerror(errno);
    // An earlier run's files, which a run that is not made leaves alone.
    for (const char* earlier : {"junit.xml", "report.html", "summary.txt", "results.csv"})
      if (std::string(earlier) != c.file) dir.Write("out/" + std::string(earlier), "earlier");
    // A run that waits on the FIFO is ended here, with status -1.
    const auto r = Sweep(dir, {"--port", board.Port(), "constant", "--report", "out"}, 20);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("brunsvoll-sweep: cannot write out/" + std::string(c.file) + ": it is " +
                         c.kind + ", not a regular file\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Transformed(board_dir), 0);
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "left as it was";
    for (const char* earlier : {"junit.xml", "report.html", "summary.txt", "results.csv"})
      if (std::string(earlier) != c.file) {
        EXPECT_EQ(ReadFile(dir / ("out/" + std::string(earlier))), "earlier") << earlier;
      }
  }
}

TEST(SweepAbruptEnd, AKilledRunKeepsItsResultsSoFarAndShowsNoEarlierRunsFinishedFiles) {
  TempDir dir, paced_dir;
  {
    TempDir board_dir;
    BoardProcess good(board_dir, {"--no-link", "--fast"});
    ASSERT_EQ(Sweep(dir, {"--port", good.Port(), "constant", "--report", "out"}).status, 0);
  }
  const auto green = RunProcess({"/usr/bin/python3", READ_REPORT, dir / "out"}, "", dir.path());
  ASSERT_NE(green.out.find("junit tests 7 failures 0 errors 0 skipped 0\n"), std::string::npos)
      << green.out << green.err;
  // At 115200 baud an answer takes 89 ms at the line rate: the run lasts
  // long enough to be killed in its middle.
  BoardProcess paced(paced_dir, {"--no-link", "--baud", "115200"});
  SweepProcess sweep(
      dir, {"--port", paced.Port(), "--baud", "115200", "random:100:3", "--report", "out"});
  for (const auto end = std::chrono::steady_clock::now() + 30s;
       Transformed(paced_dir) < 6 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(20ms);
  sweep.Kill(SIGKILL);
  // Each frame the board transformed before the last one was answered and
  // judged: its result is in the files.
  const int transformed = Transformed(paced_dir);
  ASSERT_GE(transformed, 6) << ReadFile(dir / "stderr");
  const std::string summary = ReadFile(dir / "out/summary.txt");
  const auto lines = FrameLines(summary);
  EXPECT_GE(lines.size(), static_cast<std::size_t>(transformed - 1)) << summary;
  EXPECT_LE(lines.size(), static_cast<std::size_t>(transformed));
  EXPECT_TRUE(summary.ends_with("\n")) << "whole lines only";
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(
        lines[i].starts_with("random-3-" + std::to_string(i) + "  " + paced.Port() + "  PASS  "))
        << lines[i];
  const auto csv = Lines(ReadFile(dir / "out/results.csv"));
  EXPECT_EQ(csv.size(), lines.size() + 1) << "the header and a row per frame";
  // The earlier run's finished files are gone: in their place files that
  // say this run has not finished, which a CI server counts as an error.
  const auto read = RunProcess({"/usr/bin/python3", READ_REPORT, dir / "out"}, "", dir.path());
  EXPECT_NE(read.out.find("junit tests 1 failures 0 errors 1 skipped 0\n"), std::string::npos)
      << read.out << ReadFile(dir / "out/junit.xml");
  EXPECT_NE(ReadFile(dir / "out/junit.xml")
                .find("the campaign has not finished: it is running, or it ended before writing "
                      "its report"),
            std::string::npos);
  const std::string page = ReadFile(dir / "out/report.html");
  EXPECT_EQ(page.find("7 passed"), std::string::npos);
  EXPECT_NE(page.find("the campaign has not finished"), std::string::npos) << page;
}

}  // namespace
}  // namespace brunsvoll::testing
