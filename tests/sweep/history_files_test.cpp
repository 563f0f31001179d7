// The history's files through the real program: two campaigns writing one
// history at once, every file that is no history (refused before anything
// is sent, left as it was), a run killed or stopped half-way, and a disk
// that fills while the run is recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "sweep_process.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;

// Reads the history with a Python script instead of the program under test, so a mistake in the
// program's own reading cannot hide one in its writing. The script runs in the root folder, so db
// has to be an absolute path. A failed read is noted, and the lines it did print are still
// returned.
std::vector<std::string> PythonReads(const std::string& db) {
  const ProcessResult r = RunProcess({"/usr/bin/python3", READ_HISTORY, db}, "", "/");
  EXPECT_EQ(r.status, 0) << r.err;
  return Lines(r.out);
}

// Keeps the run, rows and integrity lines in the order they were printed. As the integrity line is
// among them, a test that compares the whole list also checks that the database is sound.
std::vector<std::string> Runs(const std::string& db) {
  std::vector<std::string> runs;
  for (const std::string& line : PythonReads(db))
    if (line.starts_with("run ") || line.starts_with("rows ") || line.starts_with("integrity"))
      runs.push_back(line);
  return runs;
}

// The code finds db in sys.argv[1]. A failed assertion leaves only this function, and the caller
// carries on.
void Python(const std::string& code, const std::string& db) {
  const ProcessResult r = RunProcess({"/usr/bin/python3", "-c", code, db}, "", "/");
  ASSERT_EQ(r.status, 0) << r.err;
}

// One run of `suite` into dir/nightly.db through a board of its own.
ProcessResult OneRun(const TempDir& dir, const std::string& label,
                     const std::string& suite = "constant") {
  // Declared before the board, so the folder is removed only after the board that uses it is gone.
  TempDir board_dir;
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // The label also names the report folder, so several runs in one dir keep their reports apart
  // while sharing the history.
  return SweepIn(dir, {"--port", board.Port(), suite, "--report", "report-" + label, "--history",
                       "nightly.db", "--label", label});
}

TEST(SweepHistoryFiles, TwoCampaignsWritingOneHistoryAtOnceBothLandWhole) {
  TempDir dir, a_dir, b_dir;
  BoardProcess a(a_dir, {"--no-link", "--fast"}), b(b_dir, {"--no-link", "--fast"});
  // Each thread writes only its own result, and both are read only after the joins, so no lock is
  // needed.
  ProcessResult first, second;
  // Both start on a history that does not exist yet.
  std::thread one([&] {
    first = SweepIn(dir, {"--port", a.Port(), "random:400:1", "--report", "a", "--history",
                          "nightly.db", "--label", "board a"});
  });
  std::thread two([&] {
    second = SweepIn(dir, {"--port", b.Port(), "random:400:2", "--report", "b", "--history",
                           "nightly.db", "--label", "board b"});
  });
  one.join();
  two.join();
  // Shows standard error from the program's last message on. With no such message rfind gives
  // npos, for which substr would throw, hence the fall back to 0.
  EXPECT_EQ(first.status, 0) << first.err.substr(first.err.rfind("brunsvoll-sweep:") ==
                                                         std::string::npos
                                                     ? 0
                                                     : first.err.rfind("brunsvoll-sweep:"));
  EXPECT_EQ(second.status, 0) << second.err.substr(second.err.rfind("brunsvoll-sweep:") ==
                                                           std::string::npos
                                                       ? 0
                                                       : second.err.rfind("brunsvoll-sweep:"));
  auto runs = Runs(dir / "nightly.db");
  // Either campaign may be recorded first, so the lines are sorted: integrity, then the two rows
  // lines, then the two run lines, five in all. For the same reason the run lines are matched by
  // their ends, without their labels.
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 5u) << ::testing::PrintToString(runs);
  EXPECT_EQ(runs[0], "integrity ok");
  EXPECT_EQ(runs[1], "rows 1 400");
  EXPECT_EQ(runs[2], "rows 2 400");
  EXPECT_TRUE(runs[3].ends_with("|1|400|400|0|0|0|0") && runs[4].ends_with("|1|400|400|0|0|0|0"))
      << runs[3] << " / " << runs[4];
}

// A file in the history's place, as the test makes it in `dir`.
struct BadFile {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they work
  // on comes through dir.
  void (*make)(const TempDir& dir);
  // The exact end of the error message, compared whole and not searched for.
  const char* reason;
};

// Starts from a history the program itself wrote, so the one thing a case then changes is what
// gets it refused.
void MadeByANight(const TempDir& dir) { ASSERT_EQ(OneRun(dir, "first").status, 0); }

const BadFile kBadFiles[] = {
    {"not SQLite", [](const TempDir& d) { d.Write("nightly.db", "build 418 was fine\n"); },
     "it is not an SQLite database"},
    {"another schema",
     [](const TempDir& d) {
       // No commit is needed: Python's sqlite3 opens a transaction by itself before an UPDATE, as
       // in the next case, but not before a CREATE TABLE.
       Python("import sqlite3,sys; sqlite3.connect(sys.argv[1]).execute('CREATE TABLE notes(x)')",
              d / "nightly.db");
     },
     "it is an SQLite database, but not a Brunsvoll history (another schema)"},
    {"a newer schema version",
     [](const TempDir& d) {
       MadeByANight(d);
       // The version is raised both in the history table and in user_version, so the two still
       // agree.
       Python(
           "import sqlite3,sys\n"
           "db = sqlite3.connect(sys.argv[1])\n"
           "db.execute('UPDATE history SET schema_version = 2')\n"
           "db.execute('PRAGMA user_version = 2')\n"
           "db.commit()\n",
           d / "nightly.db");
     },
     "its schema version 2 is newer than this program's (1): a newer Brunsvoll wrote it"},
    {"read-only",
     [](const TempDir& d) {
       MadeByANight(d);
       ASSERT_EQ(::chmod((d / "nightly.db").c_str(), 0444), 0);
     },
     "it is read-only"},
    {"a folder", [](const TempDir& d) { ASSERT_EQ(::mkdir((d / "nightly.db").c_str(), 0777), 0); },
     "it is a folder"},
};

TEST(SweepHistoryFiles, AFileThatIsNoHistoryIsRefusedBeforeAnythingIsSentAndLeftAsItWas) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    TempDir dir, board_dir;
    bad.make(dir);
    const std::string path = dir / "nightly.db";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // A folder has no bytes to read; for that case the time, mode and entries are compared alone.
    const std::string bytes = S_ISREG(before.st_mode) ? ReadFile(path) : "";
    // Taken after make, so the report folder that an earlier run left is in both lists.
    const auto folder = Entries(dir.path());
    BoardProcess board(board_dir, {"--no-link", "--fast"});
    const ProcessResult r = SweepIn(
        dir, {"--port", board.Port(), "constant", "--report", "out", "--history", "nightly.db"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "brunsvoll-sweep: cannot use the history nightly.db: " +
                         std::string(bad.reason) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Transformed(board_dir), 0) << "no frame sent";
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds matter: a rewrite with the same bytes within the same second would otherwise
    // go unseen.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(ReadFile(path), bytes);
    }
    // This would also show a journal that SQLite left beside the database.
    EXPECT_EQ(Entries(dir.path()), folder) << "no report, nothing beside the file";
  }
}

TEST(SweepHistoryFiles, ARunKilledHalfWayLeavesNoHalfRunAndAStoppedOneIsNeverComparedWith) {
  TempDir dir, board_dir;
  ASSERT_EQ(OneRun(dir, "first").status, 0);
  // At 115200 baud a frame takes 89 ms: the run is still going when it ends.
  BoardProcess board(board_dir, {"--no-link", "--baud", "115200"});
  const std::vector<std::string> args = {"--port",    board.Port(),  "--baud",   "115200",
                                         "constant",  "random:60:2", "--report", "killed",
                                         "--history", "nightly.db",  "--label",  "killed"};
  {
    SweepProcess run(dir, args);
    // The run has 7 + 60 = 67 frames, about 6 s at 89 ms each, so after 800 ms at most some 9 are
    // done. A much faster board or shorter suite would let the run finish before the signal.
    std::this_thread::sleep_for(800ms);
    run.Kill(SIGKILL);
  }
  EXPECT_GT(FrameLines(ReadFile(dir / "killed/summary.txt")).size(), 1u) << "it ran";
  // Only the first run is there, whole: a process killed by SIGKILL gets no chance to tidy up, so
  // nothing of its run may have been committed before.
  EXPECT_EQ(Runs(dir / "nightly.db"),
            (std::vector<std::string>{"run 1 first|1|7|7|0|0|0|0", "rows 1 7", "integrity ok"}));

  std::vector<std::string> stopped_args = args;
  stopped_args[9] = "nightly.db";
  // Index 11 is the value after --label and 9 the one after --history; both must follow if args is
  // reordered. The report still goes to the folder killed.
  stopped_args[11] = "stopped";
  {
    SweepProcess run(dir, stopped_args);
    std::this_thread::sleep_for(800ms);
    const int status = run.Kill(SIGINT);
    // The program has to handle SIGINT and exit by itself with 1; dying of the signal would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  }
  const auto runs = Runs(dir / "nightly.db");
  ASSERT_EQ(runs.size(), 5u) << ::testing::PrintToString(runs);
  // The stopped run is number 2, as the killed one took no number, and the 0 after its label marks
  // it unfinished where a completed run has 1.
  EXPECT_TRUE(runs[1].starts_with("run 2 stopped|0|")) << runs[1];
  const ProcessResult list = SweepIn(dir, {"--history", "nightly.db", "--list"});
  EXPECT_NE(list.out.find("  (stopped: never compared with)\n"), std::string::npos) << list.out;
  // The next run is compared with the last run that finished.
  ASSERT_EQ(OneRun(dir, "next").status, 0);
  // Run 2 is the latest in the history, yet the comparison names first, the last one that
  // finished.
  EXPECT_NE(ReadFile(dir / "report-next/summary.txt").find("since the last run (first, "),
            std::string::npos);
}

TEST(SweepHistoryFiles, ADiskThatFillsWhileTheRunIsRecordedFailsItAndTheHistoryStaysAsItWas) {
  // A small file system of the test's own: a tmpfs mounted in a mount
  // namespace of its own, which nothing else on the machine sees.
  TempDir dir, board_dir;
  ASSERT_EQ(::mkdir((dir / "disk").c_str(), 0777), 0);
  // A trial mount, to skip the test where namespaces are not allowed. The first argument after the
  // script is its $0, here the mount point; the mount goes away with the shell's namespace.
  if (RunProcess({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                  "mount -t tmpfs -o size=64k tmpfs \"$0\"", dir / "disk"},
                 "", dir.path())
          .status != 0)
    GTEST_SKIP() << "no mount namespace here (unshare -m)";
  ASSERT_EQ(OneRun(dir, "first").status, 0);
  const std::string before = ReadFile(dir / "nightly.db");
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // The history on the small disk, the disk then filled but for 48 KiB:
  // room to open it, none for a run of 328 frames.
  const char script[] =
      "set -e; mount -t tmpfs -o size=4m tmpfs \"$1\"; cp nightly.db \"$1/\"\n"
      "free=$(($(stat -f -c '%a' \"$1\") * $(stat -f -c '%S' \"$1\")))\n"
      "fallocate -l $((free - 49152)) \"$1/filler\"\n"
      "set +e; SQLITE_TMPDIR=\"$PWD\" \"$2\" --port \"$3\" impulses harmonics constant "
      "--report out --history \"$1/nightly.db\" --label full; s=$?\n"
      "cp \"$1/nightly.db\" after.db; exit $s\n";
  // Here sh is $0, so the disk, program and port are $1 to $3. The script stops on errors only
  // while it sets up; then it keeps the sweep's status in s, copies the history out before the
  // mount vanishes with the shell, and exits with s. SQLITE_TMPDIR keeps SQLite's temporary files
  // off the small disk.
  const ProcessResult r = RunProcess({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh",
                                      dir / "disk", BRUNSVOLL_SWEEP, board.Port()},
                                     "", dir.path(), {}, 120);
  // Every frame passes, so the 2 comes from the failed recording alone.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.err.find("brunsvoll-sweep: cannot record the run in the history " + dir / "disk" +
                       "/nightly.db: database or disk is full"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Transformed(board_dir), 328) << "the run was made";
  EXPECT_NE(r.out.find("totals: 328 frames, 328 passed"), std::string::npos) << r.out;
  // Byte for byte, so a partly written run would show even if SQLite could still open the file.
  EXPECT_EQ(ReadFile(dir / "after.db"), before) << "the history is as it was before the run";
  EXPECT_EQ(Runs(dir / "after.db"),
            (std::vector<std::string>{"run 1 first|1|7|7|0|0|0|0", "rows 1 7", "integrity ok"}));
}

}  // namespace
}  // namespace brunsvoll::testing
