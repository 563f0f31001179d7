// brunsvoll-sweep --replay on reports that were tampered with or shared:
// a report folder that is the one replayed, kept files that are no regular
// file or larger than any the report writes, an index out of bounds, and a
// report that kept no frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

// Everything in the kept frames' folder, name and content.
std::vector<std::pair<std::string, std::string>> KeptFiles(const TempDir& dir) {
  // Contents are taken along with the names, so that a file rewritten in place shows up as a
  // change just as a removed one does.
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : Entries(dir / "out/frames"))
    files.emplace_back(name, ReadFile(dir / ("out/frames/" + name)));
  return files;
}

// One way to name a report folder that would overwrite the replayed one. The string that make
// returns is passed to --report as it stands, and the error must quote it in the same spelling,
// "./out/" included.
struct SameFolder {
  const char* what;
  std::function<std::string(const TempDir&)> make;  // the --report folder
  std::string reason;
};

const SameFolder kSameFolders[] = {
    {"the folder itself", [](const TempDir&) { return std::string("out"); },
     "is the report being replayed, out"},
    {"the folder by another name", [](const TempDir&) { return std::string("./out/"); },
     "is the report being replayed, out"},
    {"the folder by its full name", [](const TempDir& d) { return d / "out"; },
     "is the report being replayed, out"},
    {"a link to the folder",
     [](const TempDir& d) {
       // EXPECT is used because ASSERT cannot stand in a function that returns a string. The
       // link's target is relative to the folder the link is in, so "out" is the report beside it.
       EXPECT_EQ(symlink("out", (d / "rep").c_str()), 0);
       return std::string("rep");
     },
     "is the report being replayed, out"},
    {"a folder whose frames/ is the replayed one",
     [](const TempDir& d) {
       // Here rep is a folder of its own and only its frames/ leads to the replayed one, so
       // comparing the two report folders alone would not find the clash. The target is resolved
       // from within rep, hence the "../".
       EXPECT_EQ(mkdir((d / "rep").c_str(), 0777), 0);
       EXPECT_EQ(symlink("../out/frames", (d / "rep/frames").c_str()), 0);
       return std::string("rep");
     },
     "keeps its frames in out/frames, the frames being replayed"},
};

TEST(SweepReplay, AReportIntoTheReplayedFolderIsRefusedAndRemovesNothing) {
  for (const SameFolder& c : kSameFolders) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Status 1 is wanted here: frames are kept only from a run in which some did not pass, and
    // without kept frames there would be nothing to lose.
    ASSERT_EQ(KeptReport(dir, "out").status, 1);
    const auto before = KeptFiles(dir);
    // 7 frames with two files each, .sent and .answer, and index.txt: 2 * 7 + 1 = 15.
    ASSERT_EQ(before.size(), 15u) << "7 frames sent and answered, and the index";
    const std::string report = c.make(dir);
    const auto r = Sweep(dir, {"--replay", "out", "--report", report});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("brunsvoll-sweep: the report folder " + report + " " + c.reason +
                         ": a report there would remove the kept frames before they are read; "
                         "give another folder\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "refused before anything is judged";
    EXPECT_TRUE(KeptFiles(dir) == before) << "nothing of the replayed report removed; there now: "
                                          << Entries(dir / "out/frames").size() << " files";
    // Elsewhere, the same replay is made and judges the 7 frames.
    const auto elsewhere = Sweep(dir, {"--replay", "out", "--report", "other"});
    // Status 1 again, because the kept answers are the failing ones and are judged anew. It also
    // shows that they can still be read after the refusal.
    EXPECT_EQ(elsewhere.status, 1) << elsewhere.err;
    EXPECT_EQ(FrameLines(ReadFile(dir / "other/summary.txt")).size(), 7u);
  }
}

TEST(SweepReplay, AReplayOfNoKeptFrameIsNoPass) {
  TempDir dir, board_dir;
  // No fault is asked of this board, so the run below passes.
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // A green run keeps no frame: its replay has nothing to judge.
  ASSERT_EQ(Sweep(dir, {"--port", board.Port(), "constant", "--report", "green"}).status, 0);
  // The index is written even when it lists nothing. That makes this a replay of zero frames and
  // not one whose index is missing.
  ASSERT_EQ(ReadFile(dir / "green/frames/index.txt"), "");
  const auto r = Sweep(dir, {"--replay", "green"});
  // No frame failed, but none was judged either, so status 0 would let a script take an empty
  // replay for a pass.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("totals: 0 frames, 0 passed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nno frame was replayed: green/frames/index.txt lists no kept frame\n"),
            std::string::npos)
      << r.out;
  const auto reported = Sweep(dir, {"--replay", "green", "--report", "rep"});
  EXPECT_EQ(reported.status, 1) << reported.err;
  EXPECT_NE(ReadFile(dir / "rep/summary.txt")
                .find("\nno frame was replayed: green/frames/index.txt lists no kept frame\n"),
            std::string::npos)
      << ReadFile(dir / "rep/summary.txt");
}

// A kept file or the index made into something the report never writes.
struct Tampering {
  const char* what;
  std::function<void(const TempDir&)> make;
  std::string error;  // after "brunsvoll-sweep: "
};

// These paths hold for a report in "out" whose fourth frame is constant-255, which is what
// KeptReport has to leave for the cases below.
const std::string kAnswer = "out/frames/00003-constant-255.answer";
const std::string kSent = "out/frames/00003-constant-255.sent";
const std::string kIndex = "out/frames/index.txt";

// Unlike a plain removal, this insists that the file was there, so a kept file under another name
// is noticed here and not as a puzzling result of the replay.
void Replace(const TempDir& d, const std::string& file,
             const std::function<int(const char*)>& make) {
  ASSERT_EQ(unlink((d / file).c_str()), 0) << file;
  ASSERT_EQ(make((d / file).c_str()), 0) << file << ": " << std::strerror(errno);
}

// The sizes include the nearest wrong ones, 1025 bytes for an answer of 1024 and 522 for a frame
// of 521, beside the 4 GiB that must be refused without being read.
const Tampering kTamperings[] = {
    {"a sparse answer of 4 GiB", [](const TempDir& d) { Resize(d, kAnswer, off_t{4} << 30); },
     "cannot read the kept frame " + kAnswer +
         ": it holds 4294967296 bytes, more than the 1024 "
         "of an answer"},
    {"an answer of 1025 bytes", [](const TempDir& d) { Resize(d, kAnswer, 1025); },
     "cannot read the kept frame " + kAnswer +
         ": it holds 1025 bytes, more than the 1024 of an "
         "answer"},
    {"an answer that links to a zero device",
     [](const TempDir& d) {
       // The test's own zero device: it reads zeros for ever.
       d.MakeDevice("zero", TempDir::Device::kZero);
       // The link is followed before the kind is judged, so the error speaks of a character
       // device.
       Replace(d, kAnswer, [&](const char* p) { return symlink((d / "zero").c_str(), p); });
     },
     "cannot read the kept frame " + kAnswer + ": it is a character device, not a regular file"},
    {"an answer that is a FIFO",
     [](const TempDir& d) { Replace(d, kAnswer, [](const char* p) { return mkfifo(p, 0600); }); },
     "cannot read the kept frame " + kAnswer + ": it is a FIFO, not a regular file"},
    {"an answer that is a folder",
     [](const TempDir& d) { Replace(d, kAnswer, [](const char* p) { return mkdir(p, 0700); }); },
     "cannot read the kept frame " + kAnswer + ": it is a folder, not a regular file"},
    {"a frame sent of 522 bytes", [](const TempDir& d) { Resize(d, kSent, 522); },
     "cannot read the kept frame " + kSent + ": it holds 522 bytes, not one frame of 521"},
    {"a frame sent that is missing", [](const TempDir& d) { unlink((d / kSent).c_str()); },
     "cannot read the kept frame " + kSent + ": No such file or directory"},
    {"an index that is a FIFO",
     [](const TempDir& d) { Replace(d, kIndex, [](const char* p) { return mkfifo(p, 0600); }); },
     "cannot read " + kIndex + ": it is a FIFO, not a regular file"},
    {"a sparse index of 4 GiB with no line end",
     [](const TempDir& d) {
       Resize(d, kIndex, 0);
       Resize(d, kIndex, off_t{4} << 30);
     },
     kIndex + ": line 1 is longer than 65536 bytes"},
    {"an index of more than a million entries",
     [](const TempDir& d) {
       // A genuine entry is repeated, so that the number of lines is what is wrong with the index
       // and not the form of one.
       const std::string line = Lines(ReadFile(d / kIndex))[3] + "\n";
       std::string lines;
       for (int i = 0; i < 1000; ++i) lines += line;
       const int fd = open((d / kIndex).c_str(), O_WRONLY | O_TRUNC);
       // 1001 blocks of 1000 lines make 1001000 entries, just past the limit of 1000000. Writing
       // in blocks keeps the number of system calls low.
       for (int i = 0; i < 1001; ++i)
         ASSERT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
       close(fd);
     },
     kIndex + " lists more than 1000000 kept frames, the most a replay reads"},
};

// Without this gtest would print the case as the bytes of its struct.
void PrintTo(const Tampering& t, std::ostream* os) { *os << t.what; }

class SweepReplayTampered : public ::testing::TestWithParam<Tampering> {};

TEST_P(SweepReplayTampered, IsAnErrorNamingTheKeptFileWithoutWaitingOrReadingItWhole) {
  TempDir dir;
  // A whole report is made anew for each case, since the tampering that follows destroys part of
  // it.
  ASSERT_EQ(KeptReport(dir, "out").status, 1);
  GetParam().make(dir);
  // A replay that waits or reads without bound is ended here, with status
  // -1. Reading the million entries of an index takes up to half a minute
  // under the sanitizers on a loaded machine, so the bound is well beyond.
  const auto r = Sweep(dir, {"--replay", "out"}, 120);
  // Status 2 sets a report that cannot be read apart from a replay whose frames fail, which ends
  // with 1.
  EXPECT_EQ(r.status, 2) << r.out.substr(0, 2000);
  EXPECT_NE(r.err.find("brunsvoll-sweep: " + GetParam().error + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Kept, SweepReplayTampered, ::testing::ValuesIn(kTamperings),
                         [](const ::testing::TestParamInfo<Tampering>& param) {
                           // Characters that gtest does not take in a test's name become
                           // underscores. The cast is needed because isalnum is undefined for a
                           // negative char.
                           std::string name;
                           for (const char* c = param.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace brunsvoll::testing
