// What the programs write under hostile conditions: a file-size limit ends
// no program and gives the write errors the workbench reports; `save` writes
// only a regular file or a new name, never blocks, and leaves a file whole
// or untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {
namespace {

bool IsFifo(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(BatchWrites, AFileSizeLimitGivesFileWriteErrorsAndTheRunGoesOn) {
  TempDir dir;
  std::string digits;
  for (int i = 0; i < 2000; ++i) digits += "A5";
  dir.Write("big.asm", digits);
  // Files of at most 1024 bytes: the 2000-byte image and the 1190-byte
  // test-vector script do not fit.
  const auto r = RunBatchWith({"/usr/bin/prlimit", "--fsize=1024"},
                              "set Edit1 big.asm\n"
                              "set Edit3 big.bin\n"
                              "press Button2\n"
                              "press Button14\n"
                              "print Edit2\n",
                              dir.path(), {}, {}, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "status: 2000 bytes converted to binary\n"
            "message: Error: FileWrite error\n"
            "detail: File too large\n"
            "message: Error: FileWrite error\n"
            "detail: File too large\n"
            "print: Edit2=2000 bytes converted to binary\n");
  EXPECT_EQ(ReadFile(dir / "big.bin"), std::string(1024, '\xA5'));
}

// The desktop program ignores SIGXFSZ from its start, so that the same
// handlers report a write past the limit instead of being killed by it.
TEST(BatchWrites, TheWorkbenchIgnoresTheFileSizeSignal) {
  TempDir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    signal(SIGXFSZ, SIG_DFL);  // not inherited from the test
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(BRUNSVOLL_WORKBENCH, BRUNSVOLL_WORKBENCH, static_cast<char*>(nullptr));
    _exit(127);
  }
  // SigIgn of /proc/PID/status, once the process runs the workbench.
  const auto ignored = [pid]() -> std::string {
    char exe[4096] = {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (readlink((proc + "/exe").c_str(), exe, sizeof exe - 1) <= 0 ||
        std::string(exe) != BRUNSVOLL_WORKBENCH)
      return "";
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigIgn:", 0) == 0) return line.substr(7);
    return "";
  };
  unsigned long long mask = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string text = ignored();
    if (!text.empty()) mask = std::stoull(text, nullptr, 16);
    if (mask & (1ull << (SIGXFSZ - 1))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(mask & (1ull << (SIGXFSZ - 1))) << "SigIgn: " << std::hex << mask;
}

TEST(BatchWrites, SaveRefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link to fifo").c_str()), 0);
  dir.MakeDevice("full", TempDir::Device::kFull);
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"a FIFO without a reader", "fifo"},
      {"a link to a FIFO", "link to fifo"},
      {"a folder", "folder"},
      {"a device that takes nothing", "full"},
      {"a name in a missing folder", "missing/plot.png"},
  };
  for (const auto& c : cases) {
    const auto r =
        RunBatchWith({}, "save Form1 " + c.file + "\nprint Edit2\n", dir.path(), {}, {}, 60);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, "batch: line 1: cannot write " + c.file + "\n") << c.name;
  }
  EXPECT_TRUE(IsFifo(dir / "fifo"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"fifo", "folder", "full", "link to fifo"}));
}

TEST(BatchWrites, SaveReplacesAFileWholeOrLeavesItAsItWas) {
  TempDir dir;
  dir.Write("kept.png", "the old picture");
  dir.Write("replaced.png", "the old picture");
  // A PNG of the main window is far larger than 1024 bytes.
  auto r = RunBatchWith({"/usr/bin/prlimit", "--fsize=1024"}, "save Form1 kept.png\n", dir.path(),
                        {}, {}, 60);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "batch: line 1: cannot write kept.png\n");
  EXPECT_EQ(ReadFile(dir / "kept.png"), "the old picture");

  r = RunBatch("save Form1 replaced.png\nsave Form2 new.png\n", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(QImage(QString::fromStdString(dir / "replaced.png")).size(), QSize(1387, 657));
  EXPECT_EQ(QImage(QString::fromStdString(dir / "new.png")).size(), QSize(1339, 477));
  // Nothing else is left in the folder: no half-written file beside them.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"kept.png", "new.png", "replaced.png"}));
}

// Names up to the longest a folder takes (255 bytes), by `save` and by
// File > Save, leaving nothing else in the folder.
TEST(BatchWrites, SaveWritesNamesOfEveryValidLength) {
  for (const std::size_t length : {247u, 248u, 251u, 255u}) {
    TempDir dir;
    const std::string png = std::string(length - 4, 'p') + ".png";
    const std::string log = std::string(length - 4, 'l') + ".txt";
    const auto r =
        RunBatch("save Form1 " + png + "\nchoose " + log + "\npress Save1\n", dir.path());
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_EQ(r.err, "status: 1 lines saved to " + (dir / log) + "\n") << length;
    EXPECT_EQ(QImage(QString::fromStdString(dir / png)).size(), QSize(1387, 657)) << length;
    EXPECT_EQ(ReadFile(dir / log), "\n") << length;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{log, png})) << length;
  }
}

// A link whose file does not exist yet: the file it names is created, through
// a chain of links, relative ones resolved from their own folder, and every
// link stays a link. A loop of links is refused and changes nothing.
TEST(BatchWrites, SaveOntoALinkWritesTheFileItNames) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "links").c_str(), 0700), 0);
  ASSERT_EQ(symlink("../out/plot.png", (dir / "links/plot").c_str()), 0);
  ASSERT_EQ(symlink("links/plot", (dir / "plot link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "out/log.txt").c_str(), (dir / "links/log").c_str()), 0);
  ASSERT_EQ(symlink("links/log", (dir / "log link").c_str()), 0);
  ASSERT_EQ(symlink("loop b", (dir / "loop a").c_str()), 0);
  ASSERT_EQ(symlink("loop a", (dir / "loop b").c_str()), 0);
  const auto r = RunBatch(
      "save Form1 plot link\nchoose log link\npress Save1\nchoose loop a\npress Save1\n"
      "save Form1 loop b\n",
      dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "status: 1 lines saved to " + (dir / "log link") +
                       "\n"
                       "message: Error: FileWrite error\n"
                       "detail: Too many levels of symbolic links\n"
                       "batch: line 6: cannot write loop b\n");
  EXPECT_EQ(QImage(QString::fromStdString(dir / "out/plot.png")).size(), QSize(1387, 657));
  EXPECT_EQ(ReadFile(dir / "out/log.txt"), "\n");
  EXPECT_EQ(Entries(dir / "out"), (std::vector<std::string>{"log.txt", "plot.png"}));
  for (const char* link :
       {"plot link", "log link", "links/plot", "links/log", "loop a", "loop b"}) {
    struct stat st {};
    EXPECT_TRUE(lstat((dir / link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
