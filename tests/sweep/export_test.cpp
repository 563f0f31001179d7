// brunsvoll-sweep --export: the vectors of the suites for an RTL test bench,
// its lines and its exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "campaign/frames.h"
#include "sweep_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

// A file that is no frame is only reported and counted here: the export still exits 0 with nothing
// on standard error, whereas a sweep that skips a file exits 1.
TEST(SweepExport, TheSuitesAreWrittenAndCountedAndAFileThatIsNoFrameIsNamed) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  const auto frame = campaign::FrameByName("sin-5-16");
  dir.Write("frames/mine.bin", std::string(frame->begin(), frame->end()));
  dir.Write("frames/broken.bin", "33 00008000 00000003\n");
  const auto r = Sweep(dir, {"--export", "out", "edges", "frames", "--tolerance", "20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("skipped: broken.bin: not one frame of 128 words"), std::string::npos)
      << r.out;
  // The number of edge frames is taken from the campaign library, so the total follows when that
  // list grows; the 1 added is mine.bin. The out of range and wrapping counts are fixed and must
  // be changed by hand.
  const std::size_t edges = campaign::EdgeNames().size();
  EXPECT_NE(r.out.find("vectors: " + std::to_string(edges + 1) +
                       " frames in out, 5 out of range, 5 wrapping, 1 skipped\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(Exists(dir / "out/twiddles.hex"));
  // The search starts at the hyphen, so whatever precedes it on the line is not pinned. The 20 is
  // the value given to --tolerance.
  EXPECT_NE(ReadFile(dir / "out/vectors.txt").find("-mine.bin\tmine.bin\tframes\t20\t-\n"),
            std::string::npos);
}

TEST(SweepExport, UsageErrorsAndWhatCannotBeReadOrWrittenExitTwoWithTheReason) {
  TempDir dir;
  dir.Write("plain", "x");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--export"}, "--export needs a value"},
      {{"--export", "out"}, "no SUITE given"},
      {{"--export", "out", "--port", "p", "impulses"}, "--export takes no ports"},
      {{"--export", "out", "impulses", "--report", "r"}, "--export takes no ports, no --report"},
      {{"--export", "out", "impulse"}, "no built-in suite is called impulse"},
      {{"--export", "out", "missing/"}, "cannot read missing/"},
      {{"--export", "out", "missing.suite"}, "cannot read the suite file"},
      {{"--export", "plain", "impulses"}, "plain is not a folder"},
  };
  // Each message is looked for right after the program's name but need not be the whole line, so a
  // row may give only its beginning.
  for (const auto& [args, message] : cases) {
    const auto r = Sweep(dir, args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find("brunsvoll-sweep: " + message), std::string::npos) << r.err;
  }
  // One check after the loop covers every row that names out as its folder: none of those refusals
  // leaves it behind.
  EXPECT_FALSE(Exists(dir / "out"));
  const auto help = Sweep(dir, {"--help"});
  EXPECT_NE(help.out.find("  or:  brunsvoll-sweep --export DIR [--tolerance N] SUITE...\n"),
            std::string::npos);
}

}  // namespace
}  // namespace brunsvoll::testing
