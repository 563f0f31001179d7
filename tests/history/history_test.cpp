// The history's recording and comparison, through its own interface: runs
// recorded one after another, what changed for each frame, the runs a
// comparison never takes, two recorders at once, and the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "history/reader.h"
#include "history/recorder.h"
#include "tempdir.h"

namespace brunsvoll::history {
namespace {

using campaign::Change;
using campaign::FrameResult;
using campaign::Verdict;
using testing::TempDir;

// A frame's result with a given verdict and SQNR (signal over a noise of 1).
struct Frame {
  const char* name;
  Verdict verdict;
  double sqnr_db;
};

FrameResult Result(const Frame& f, std::size_t index) {
  FrameResult r;
  r.index = index;
  r.name = f.name;
  r.verdict = f.verdict;
  r.checked = f.verdict != Verdict::kNoAnswer;
  // The frame reader's test expects these two values back as 4096.00 and 12.50.
  r.max_error = f.verdict == Verdict::kFail ? 4096 : 12.5L;
  r.noise = 1;
  // SQNR in dB is 10 * log10(signal / noise). With a noise of 1 the signal is therefore 10^(dB /
  // 10): 60 dB gives 1000000 and 20 dB gives 100.
  r.signal = std::pow(10.0L, static_cast<long double>(f.sqnr_db) / 10);
  r.exactness = f.verdict == Verdict::kPass ? campaign::BitExact::kYes : campaign::BitExact::kNo;
  r.diagnosis =
      f.verdict == Verdict::kFail ? "flip-bit: the answer is the reference with: ..." : "none";
  r.port = "/dev/pts/3";
  return r;
}

struct Recorded {
  // In the order of the frames given, so position i in Changes and FirstFailed belongs to frame i.
  std::vector<FrameResult> results;  // as noted
  campaign::HistoryOutline outline;
  bool ok = false;
  std::string error;
};

// Records one run of `frames` with `label`; `stopped` as a run stopped early.
Recorded Record(const std::string& path, const std::string& label, const std::vector<Frame>& frames,
                bool stopped = false) {
  Recorded out;
  std::string error;
  auto recorder = Recorder::Open(path, {label, "/dev/pts/3", false, "", "test"}, error);
  EXPECT_TRUE(recorder) << error;
  // An ASSERT cannot be used in a function that returns a value. Returning here leaves ok false,
  // so a caller that checks it fails too.
  if (!recorder) return out;
  recorder->Begin({"suite"});
  campaign::Totals totals;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    FrameResult r = Result(frames[i], i);
    // Note fills in r.since_last, the comparison with earlier runs, so the result must be copied
    // into out after this call and not before.
    recorder->Note(r);
    campaign::Tally(totals, r);
    out.results.push_back(r);
  }
  campaign::RunSummary run;
  run.stopped = stopped;
  out.ok = recorder->Close(totals, run, out.outline, out.error);
  return out;
}

std::vector<std::string> Changes(const Recorded& r) {
  std::vector<std::string> texts;
  for (const FrameResult& f : r.results) texts.push_back(campaign::ChangeText(f.since_last));
  return texts;
}

// The label is empty for a frame that is not failing now.
std::vector<std::string> FirstFailed(const Recorded& r) {
  std::vector<std::string> labels;
  for (const FrameResult& f : r.results) labels.push_back(f.since_last.first_failed);
  return labels;
}

constexpr Verdict kPass = Verdict::kPass, kFail = Verdict::kFail;

TEST(History, EachFrameIsComparedWithItsLatestFinishedRun) {
  TempDir dir;
  const std::string db = dir / "nightly.db";
  const Recorded good =
      Record(db, "build 417", {{"a", kPass, 60}, {"b", kPass, 60}, {"c", kPass, 60}});
  ASSERT_TRUE(good.ok) << good.error;
  EXPECT_EQ(Changes(good), (std::vector<std::string>{"new frame", "new frame", "new frame"}));
  EXPECT_FALSE(good.outline.last) << "a new history has no last run";

  const Recorded bad =
      Record(db, "build 418",
             {{"a", kFail, 20}, {"b", kPass, 58.9}, {"c", kPass, 59.5}, {"d", kPass, 60}});
  ASSERT_TRUE(bad.ok) << bad.error;
  // Going from 60 dB to 58.9 is a drop of 1.1 and is reported, while 60 to 59.5 is a drop of 0.5
  // and counts as the same. The frame d was not in build 417, so it is new and not compared.
  EXPECT_EQ(Changes(bad),
            (std::vector<std::string>{"newly failing", "SQNR down 1.1 dB", "same", "new frame"}));
  EXPECT_EQ(FirstFailed(bad), (std::vector<std::string>{"build 418", "", "", ""}));
  EXPECT_EQ(campaign::FailingSinceText(bad.results[0].since_last), "newly failing since build 417");
  ASSERT_TRUE(bad.outline.last);
  EXPECT_EQ(bad.outline.last->label, "build 417");

  // A run of other frames counts only for the frames it shares.
  const Recorded other = Record(db, "quick", {{"d", kFail, 10}});
  // d passed in build 418, the only earlier run that has it, so failing here is new.
  EXPECT_EQ(Changes(other), (std::vector<std::string>{"newly failing"}));

  const Recorded again =
      Record(db, "build 419", {{"a", kFail, 20}, {"b", kPass, 58.9}, {"d", kFail, 9}});
  // The runs compared with differ by frame: a and b go back to build 418, because "quick" did not
  // have them, and d goes back to "quick". Its SQNR falls from 10 dB to 9, and the text is still
  // "same".
  EXPECT_EQ(Changes(again), (std::vector<std::string>{"same", "same", "same"}));
  // The label stays with the run where the failing began and does not move on with each failing
  // run.
  EXPECT_EQ(FirstFailed(again), (std::vector<std::string>{"build 418", "", "quick"}));
  EXPECT_EQ(campaign::FailingSinceText(again.results[0].since_last), "failing since build 418");
  EXPECT_EQ(again.results[0].since_last.last_label, "build 418");

  const Recorded mended =
      Record(db, "build 420", {{"a", kPass, 60}, {"b", kPass, 60}, {"d", kFail, 9}});
  // b rises from 58.9 dB to 60, by as much as the drop reported earlier, and is still "same".
  EXPECT_EQ(Changes(mended), (std::vector<std::string>{"fixed", "same", "same"}));
  EXPECT_EQ(FirstFailed(mended), (std::vector<std::string>{"", "", "quick"}));
  // The chart's runs, oldest first, this one last.
  ASSERT_EQ(mended.outline.runs.size(), 5u);
  // The five runs are build 417, build 418, quick, build 419 and this one. The outline already
  // includes the run that Close has just recorded.
  EXPECT_EQ(mended.outline.runs.back().label, "build 420");
  EXPECT_EQ(mended.outline.runs.back().passed, 2u);
  EXPECT_EQ(mended.outline.runs.back().failing, 1u);
  ASSERT_TRUE(mended.outline.runs.back().sqnr_median);
  // The SQNRs are 60, 60 and 9, whose median is 60; a mean would give 43.
  EXPECT_NEAR(*mended.outline.runs.back().sqnr_median, 60, 1e-9);
}

TEST(History, AFrameNotSentFailsAsItFailsTheRun) {
  TempDir dir;
  const std::string db = dir / "h.db";
  // A skipped frame gets a first_failed label just like a failing one, which is why its passing in
  // the next run reads "fixed" and not "new frame".
  const Recorded skipped = Record(db, "unreadable", {{"a.bin", Verdict::kSkipped, 0}});
  EXPECT_EQ(FirstFailed(skipped), (std::vector<std::string>{"unreadable"}));
  const Recorded readable = Record(db, "readable", {{"a.bin", kPass, 60}});
  EXPECT_EQ(Changes(readable), (std::vector<std::string>{"fixed"}));
  ASSERT_FALSE(readable.outline.runs.empty());
  EXPECT_EQ(readable.outline.runs.front().failing, 1u) << "the chart counts it failing";
}

TEST(History, AStoppedRunIsRecordedUnfinishedAndNeverComparedWith) {
  TempDir dir;
  const std::string db = dir / "h.db";
  Record(db, "good", {{"a", kPass, 60}});
  const Recorded stopped = Record(db, "stopped", {{"a", kFail, 20}}, true);
  ASSERT_TRUE(stopped.ok) << stopped.error;
  const Recorded next = Record(db, "next", {{"a", kPass, 60}});
  // Had the stopped run been taken for the comparison, a would be "fixed" here, since it failed
  // there.
  EXPECT_EQ(Changes(next), (std::vector<std::string>{"same"}));
  EXPECT_EQ(next.results[0].since_last.last_label, "good");
  ASSERT_TRUE(next.outline.last);
  EXPECT_EQ(next.outline.last->label, "good");
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ListRuns(
      db, [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  // The stopped run is still listed in its place between the other two, with a remark at the end
  // of its line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].ends_with("  (stopped: never compared with)")) << lines[1];
}

TEST(History, ARunThatIsNeverClosedLeavesNothing) {
  TempDir dir;
  const std::string db = dir / "h.db";
  Record(db, "first", {{"a", kPass, 60}});
  {
    std::string error;
    auto recorder = Recorder::Open(db, {"lost", "", false, "", "test"}, error);
    ASSERT_TRUE(recorder) << error;
    // The recorder is destroyed at the end of this block without a Close, so the run and the frame
    // noted in it must not appear in the list below.
    recorder->Begin({"suite"});
    FrameResult r = Result({"a", kFail, 20}, 0);
    recorder->Note(r);
  }
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ListRuns(
      db, [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("  first  "), std::string::npos) << lines[0];
}

TEST(History, ARunRecordedMeanwhileDoesNotMoveTheBaseline) {
  TempDir dir;
  const std::string db = dir / "h.db";
  Record(db, "first", {{"a", kPass, 60}, {"b", kPass, 60}});
  std::string error;
  auto slow = Recorder::Open(db, {"slow", "", false, "", "test"}, error);
  ASSERT_TRUE(slow) << error;
  slow->Begin({"suite"});
  FrameResult a = Result({"a", kPass, 60}, 0);
  slow->Note(a);
  // Another program records a failing run while this one runs.
  Record(db, "meanwhile", {{"a", kFail, 20}, {"b", kFail, 20}});
  FrameResult b = Result({"b", kPass, 60}, 1);
  slow->Note(b);
  // The run "meanwhile" has finished by now, and b failed in it. A baseline looked up afresh at
  // each Note would give "fixed" here, so the runs to compare with must be settled before that run
  // lands.
  EXPECT_EQ(campaign::ChangeText(b.since_last), "same");
  EXPECT_EQ(b.since_last.last_label, "first");
  campaign::Totals totals;
  campaign::Tally(totals, a);
  campaign::Tally(totals, b);
  campaign::HistoryOutline outline;
  ASSERT_TRUE(slow->Close(totals, {}, outline, error)) << error;
  // Both landed, whole.
  std::vector<std::string> lines;
  ASSERT_TRUE(ListRuns(
      db, [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  ASSERT_EQ(lines.size(), 3u);
  // slow was opened before "meanwhile" but closed after it, and it is listed last: the list
  // follows the order in which runs land, not the order in which they start.
  EXPECT_NE(lines[2].find("  slow  "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("totals: 2 frames, 2 passed"), std::string::npos) << lines[2];
}

TEST(History, RecordersOnManyThreadsAtOnceAllLandWhole) {
  TempDir dir;
  const std::string db = dir / "h.db";
  constexpr int kWriters = 6;
  std::vector<Frame> frames;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("frame-" + std::to_string(i));
  // A Frame only points to its name. The names are therefore completed in a loop of their own
  // first, because a vector that grows moves its strings and would leave earlier pointers
  // dangling.
  for (const std::string& n : names) frames.push_back({n.c_str(), kPass, 60});
  std::vector<std::thread> writers;
  // Sized before the threads start, so that each thread writes to its own element and the vector
  // never moves. The results are read only after all the joins.
  std::vector<Recorded> done(kWriters);
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] { done[w] = Record(db, "writer " + std::to_string(w), frames); });
  for (auto& t : writers) t.join();
  for (const Recorded& r : done) EXPECT_TRUE(r.ok) << r.error;
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ListRuns(
      db, [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters));
  for (const std::string& l : lines)
    EXPECT_NE(l.find("totals: 300 frames, 300 passed"), std::string::npos) << l;
  std::vector<std::string> per_frame;
  ASSERT_TRUE(ListFrame(
      db, "frame-299", [&](const std::string& l) { per_frame.push_back(l); }, error))
      << error;
  // One line for each run shows that even the last frame of every writer arrived.
  EXPECT_EQ(per_frame.size(), static_cast<std::size_t>(kWriters));
}

TEST(History, AHistoryJustMadeByAnotherRecorderIsTakenAsOneWhileItsLogHoldsIt) {
  TempDir dir;
  const std::string db = dir / "new.db";
  std::string error;
  // The first recorder makes the file; its schema is in the log until the
  // file is closed, the file's own header still says nothing of it.
  auto first = Recorder::Open(db, {"first", "", false, "", "test"}, error);
  ASSERT_TRUE(first) << error;
  auto second = Recorder::Open(db, {"second", "", false, "", "test"}, error);
  EXPECT_TRUE(second) << error;
  // Both recorders are open but neither has closed a run, so the listing succeeds and yields no
  // lines.
  std::vector<std::string> lines;
  EXPECT_TRUE(ListRuns(
      db, [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  EXPECT_TRUE(lines.empty());
}

TEST(History, TheFrameReaderGivesVerdictMaxErrorAndSqnrPerRun) {
  TempDir dir;
  const std::string db = dir / "h.db";
  Record(db, "build 1", {{"a", kPass, 60}, {"b", kPass, 60}});
  Record(db, "build 2", {{"a", kFail, 18.04}});
  Record(db, "build 3", {{"a", Verdict::kNoAnswer, 0}});
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(ListFrame(
      db, "a", [&](const std::string& l) { lines.push_back(l); }, error))
      << error;
  ASSERT_EQ(lines.size(), 3u);
  // 18.04 dB is shown rounded as 18.0. For the frame without an answer, Result still sets an error
  // and a signal but leaves checked false, and the reader shows dashes.
  const std::string tail[] = {"  build 1  PASS  max error 12.50  SQNR 60.0 dB",
                              "  build 2  FAIL  max error 4096.00  SQNR 18.0 dB",
                              "  build 3  NO ANSWER  max error -  SQNR -"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Runs are numbered from 1 in the order recorded. The text between the number and the tail
    // differs from one test run to the next, so only its first two digits are checked.
    EXPECT_TRUE(lines[i].starts_with(std::to_string(i + 1) + "  20")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(tail[i])) << lines[i];
  }
  // An unknown frame is an error, unlike a history without runs, which ListRuns accepts with no
  // lines.
  EXPECT_FALSE(ListFrame(
      db, "nothing", [](const std::string&) {}, error));
  EXPECT_EQ(error, "the history " + db + " has no frame nothing");
  EXPECT_FALSE(ListRuns(
      dir / "missing.db", [](const std::string&) {}, error));
  EXPECT_EQ(error, "cannot read the history " + dir / "missing.db" + ": No such file or directory");
}

}  // namespace
}  // namespace brunsvoll::history
