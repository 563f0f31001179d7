// Files that are no history: each is refused with its reason before a run
// starts, for recording and for reading, and stays exactly as it was (its
// bytes, its time, and nothing new beside it). Empty files are taken as new
// histories.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "history/reader.h"
#include "history/recorder.h"
#include "tempdir.h"

namespace brunsvoll::history {
namespace {

using testing::Entries;
using testing::ReadFile;
using testing::TempDir;

// Returns void because ASSERT_TRUE leaves the function with a plain return. The mode "wb" empties
// an existing file first, which the cut-short history relies on when it writes its own beginning
// back.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs every statement in sql, and SQLite makes the file if it does not exist. The message is set
// only on an error, and sqlite3_free accepts null. The connection is closed before returning, so
// that a snapshot taken afterwards does not meet a database still in use.
void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << message;
  sqlite3_free(message);
  sqlite3_close(db);
}

// A history with one run.
void MakeHistory(const std::string& path) {
  std::string error;
  auto r = Recorder::Open(path, {"first", "", false, "", "test"}, error);
  ASSERT_TRUE(r) << error;
  // A run goes through Begin, a Note for each frame and then Close. The recorder does not add up
  // the totals itself: the caller tallies them and hands them to Close.
  r->Begin({"suite"});
  campaign::FrameResult f;
  f.name = "a";
  f.verdict = campaign::Verdict::kPass;
  r->Note(f);
  campaign::Totals t;
  campaign::Tally(t, f);
  campaign::HistoryOutline outline;
  ASSERT_TRUE(r->Close(t, {}, outline, error)) << error;
}

struct Snapshot {
  std::string bytes;
  // Compared down to the nanosecond, so a rewrite that puts back the same bytes still shows.
  timespec mtime{};
  mode_t mode = 0;
  std::vector<std::string> folder;
  // Written out by hand because timespec has no operator==, which a defaulted comparison would
  // need.
  bool operator==(const Snapshot& o) const {
    return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           mode == o.mode && folder == o.folder;
  }
};

// gtest prints both snapshots with this when they differ. It gives the size and not the bytes, so
// a change that keeps the length shows only in the time. The mode is printed in octal, and
// std::dec sets the stream back for later numbers.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  os << s.bytes.size() << " bytes, modified " << s.mtime.tv_sec << "." << s.mtime.tv_nsec
     << ", mode " << std::oct << s.mode << std::dec << ", folder:";
  for (const std::string& name : s.folder) os << " " << name;
  return os;
}

Snapshot Take(const TempDir& dir, const std::string& path) {
  Snapshot s;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    s.mtime = st.st_mtim;
    s.mode = st.st_mode;
    // Only a regular file is read: reading a FIFO would wait for a writer that never comes, and a
    // folder has no bytes to read.
    if (S_ISREG(st.st_mode)) s.bytes = ReadFile(path);
  }
  s.folder = Entries(dir.path());
  return s;
}

struct BadFile {
  const char* what;
  std::function<void(const std::string& path)> make;
  // A part of the error text that is searched for, not the whole message.
  const char* reason;
  bool readable;  // read as a history all the same (--list, --frame)
};

const BadFile kBadFiles[] = {
    {"a text file", [](const std::string& p) { WriteFile(p, "build 418 was fine\n"); },
     "it is not an SQLite database", false},
    {"a short file", [](const std::string& p) { WriteFile(p, "SQLite format 3"); },
     "it is not an SQLite database", false},
    {"another program's database",
     [](const std::string& p) { Sql(p, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1)"); },
     "it is an SQLite database, but not a Brunsvoll history (another schema)", false},
    {"another database with the history's table names",
     [](const std::string& p) { Sql(p, "CREATE TABLE runs(id); CREATE TABLE results(run)"); },
     "it is an SQLite database, but not a Brunsvoll history (another schema)", false},
    {"a history of a newer schema version",
     [](const std::string& p) {
       // The version is stored twice, in the history table and in user_version. A valid history is
       // made first and both places are then raised to 2.
       MakeHistory(p);
       Sql(p, "UPDATE history SET schema_version = 2; PRAGMA user_version = 2");
     },
     "its schema version 2 is newer than this program's (1): a newer Brunsvoll wrote it", false},
    {"a newer schema version in its table only",
     [](const std::string& p) {
       MakeHistory(p);
       Sql(p, "UPDATE history SET schema_version = 3");
     },
     "its schema version 3 is newer than this program's (1): a newer Brunsvoll wrote it", false},
    {"a history cut short",
     [](const std::string& p) {
       MakeHistory(p);
       const std::string whole = ReadFile(p);
       // The first 4196 bytes keep the SQLite header, so the file still passes for a database, but
       // the pages behind them are gone.
       WriteFile(p, whole.substr(0, 4096 + 100));
     },
     "database disk image is malformed", false},
    {"a read-only history",
     [](const std::string& p) {
       // The only row with readable set: recording into it is refused, while listing its runs
       // works.
       MakeHistory(p);
       ::chmod(p.c_str(), 0444);
     },
     "it is read-only", true},
    {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0777); }, "it is a folder", false},
    {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "it is not a regular file",
     false},
};

// gtest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.what; }

class HistoryFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(HistoryFile, IsRefusedWithItsReasonAndLeftExactlyAsItWas) {
  const BadFile& bad = GetParam();
  TempDir dir;
  const std::string path = dir / "nightly.db";
  bad.make(path);
  const Snapshot before = Take(dir, path);
  std::string error;
  EXPECT_FALSE(Recorder::Open(path, {"", "", false, "", "test"}, error));
  // The first ": " ends the fixed part of the message, which is compared exactly. If there were
  // none, npos + 2 would wrap round to 1 and the comparison would fail on a single character.
  EXPECT_EQ(error.substr(0, error.find(": ") + 2), "cannot use the history " + path + ": ");
  EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
  EXPECT_EQ(Take(dir, path), before) << "the file or its folder changed";
  std::vector<std::string> lines;
  const bool read = ListRuns(
      path, [&](const std::string& l) { lines.push_back(l); }, error);
  EXPECT_EQ(read, bad.readable) << error;
  if (!bad.readable) {
    EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
  }
  Snapshot after = Take(dir, path);
  // A history that may not be written is read through SQLite's read-only
  // access, which leaves its -wal and -shm files beside it.
  if (bad.readable)
    std::erase_if(after.folder,
                  [](const std::string& n) { return n.ends_with("-wal") || n.ends_with("-shm"); });
  EXPECT_EQ(after, before) << "reading changed the file or its folder";
}

INSTANTIATE_TEST_SUITE_P(Each, HistoryFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& p) {
                           std::string name = p.param.what;
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "a text file" becomes a_text_file. The names must also differ from
                           // one another after the replacement.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// This plain test can share the fixture's name because the parameterized ones are registered under
// Each/HistoryFile.
TEST(HistoryFile, AMissingFileOrAnEmptyOneBecomesANewHistory) {
  TempDir dir;
  // Creating and dropping a table makes SQLite write the file, so no-tables.db has content but no
  // schema, and still counts as a new history.
  const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
      {"missing.db", [](const std::string&) {}},
      {"empty.db", [](const std::string& p) { WriteFile(p, ""); }},
      {"no-tables.db", [](const std::string& p) { Sql(p, "CREATE TABLE t(x); DROP TABLE t"); }},
  };
  for (const auto& [name, make] : cases) {
    const std::string path = dir / name;
    make(path);
    MakeHistory(path);
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(ListRuns(
        path, [&](const std::string& l) { lines.push_back(l); }, error))
        << name << ": " << error;
    EXPECT_EQ(lines.size(), 1u) << name;
  }
  std::string error;
  // Open does not create a missing folder; it reports the system's error for it.
  EXPECT_FALSE(Recorder::Open(dir / "no-folder/h.db", {"", "", false, "", "test"}, error));
  EXPECT_EQ(error, "cannot use the history " + dir / "no-folder/h.db" +
                       ": its folder: No such file or directory");
}

}  // namespace
}  // namespace brunsvoll::history
