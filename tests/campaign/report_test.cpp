// The report read by real consumers: junit.xml by python3-junitparser as a
// CI server reads it, report.html by headless chromium, results.csv by its
// rules, and the kept frames by the replay.
#include "campaign/report.h"

#include <gtest/gtest.h>

#include <QImage>
#include <regex>
#include <sstream>

#include "campaign/replay.h"
#include "campaign/text.h"
#include "report_page.h"
#include "run_process.h"
#include "tempdir.h"
#include "tools/board/board.h"

namespace brunsvoll::campaign {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;

std::vector<std::uint8_t> CorrectAnswer(const FrameBytes& frame) {
  std::array<std::uint32_t, 128> words{};
  for (std::size_t n = 0; n < 128; ++n)
    for (std::size_t b = 0; b < 4; ++b) words[n] = words[n] << 8 | frame[9 + 4 * n + b];
  return board::EncodeBins(board::BoardFft(words));
}

// One result of each verdict, in two suites, the second with a name that
// XML, HTML and CSV must quote.
struct Sample {
  const char* name;
  std::size_t suite;
  Verdict verdict;
};
const Sample kSamples[] = {
    {"impulse-0-512", 0, Verdict::kPass},
    {"cos-3-1000", 0, Verdict::kFail},
    {"constant-255", 0, Verdict::kNoAnswer},
    {"edge-max", 0, Verdict::kOutOfRange},
    {"odd <&\"name\">, \xff.bin", 1, Verdict::kSkipped},
    {"random-1-0", 1, Verdict::kFail},
    {"random-1-1", 1, Verdict::kPass},
};

FrameResult Make(const Sample& s, std::size_t index) {
  FrameResult r;
  const FrameBytes frame = *FrameByName(s.verdict == Verdict::kSkipped ? "impulse-0-1" : s.name);
  std::vector<std::uint8_t> answer = CorrectAnswer(frame);
  if (s.verdict == Verdict::kFail) answer[8 * 37 + 4 + 2] ^= 0x10;  // bin 37 im, bit 12
  if (s.verdict == Verdict::kNoAnswer) answer.resize(300);
  if (s.verdict == Verdict::kSkipped) {
    r.verdict = Verdict::kSkipped;
    r.diagnosis = "not one frame of 128 words: the frame holds 3 bytes";
    r.check_line = "not sent: " + r.diagnosis;
    r.bit_exact = kNotComputed;
  } else {
    Judge(frame, answer, {64}, r);
    r.port = "/dev/pts/9";
    r.seconds = 0.5;
  }
  r.index = index;
  r.suite = s.suite;
  r.name = s.name;
  EXPECT_EQ(r.verdict, s.verdict) << s.name;
  return r;
}

// Writes the sample report into `dir`.
Totals WriteSampleReport(const TempDir& dir) {
  ReportWriter w;
  std::string error;
  EXPECT_TRUE(w.Open(dir / "report", {"built-in", "frames, <odd>"}, "Test campaign", error))
      << error;
  for (std::size_t i = 0; i < std::size(kSamples); ++i) w.Take(Make(kSamples[i], i));
  RunSummary run;
  run.ports.push_back({"/dev/pts/9", 6, false, 0});
  run.done = run.total = std::size(kSamples);
  EXPECT_TRUE(w.Finish(run, error)) << error;
  return w.totals();
}

TEST(Report, JunitReadByJunitparserCountsWhatTheSummaryCounts) {
  TempDir dir;
  WriteSampleReport(dir);
  const std::string summary = ReadFile(dir / "report/summary.txt");
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(summary, m,
                        std::regex("totals: (\\d+) frames, (\\d+) passed, (\\d+) failed, "
                                   "(\\d+) no answer, (\\d+) out of range, (\\d+) skipped")))
      << summary;
  EXPECT_EQ(m[0], "totals: 7 frames, 2 passed, 2 failed, 1 no answer, 1 out of range, 1 skipped");
  const auto r =
      RunProcess({"/usr/bin/python3", JUNIT_COUNTS, dir / "report/junit.xml"}, "", dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // A frame not sent (SKIPPED) is an error, as one with no answer; out of
  // range is skipped.
  const std::string errors = std::to_string(std::stoi(m[4]) + std::stoi(m[6]));
  const std::string counts = std::string(m[1]) + " failures " + std::string(m[3]) + " errors " +
                             errors + " skipped " + std::string(m[5]);
  EXPECT_NE(r.out.find("suites 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tests " + counts + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cases " + counts + "\n"), std::string::npos) << r.out;
  // Each case: its result and the check's listing as its output.
  const char* const kinds[] = {"passed", "failure", "error", "skipped",
                               "error",  "failure", "passed"};
  const char* const suites[] = {"built-in", "frames, <odd>"};
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    // The byte that is not UTF-8 as every file of the report writes it.
    const std::string name = i == 4 ? "odd <&\"name\">, \\xff.bin" : kSamples[i].name;
    const std::string line = "case " + std::string(suites[kSamples[i].suite]) + "/" + name + " " +
                             kinds[i] + " " + std::to_string(Make(kSamples[i], i).listing.size());
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_GT(Make(kSamples[0], 0).listing.size(), 130u) << "a listing, not an empty output";
}

TEST(Report, SummaryAndCsvCarryEveryFrameWithItsFigures) {
  TempDir dir;
  WriteSampleReport(dir);
  const std::string summary = ReadFile(dir / "report/summary.txt");
  EXPECT_NE(summary.find("cos-3-1000  /dev/pts/9  FAIL  max error 4097.00 at bin 37 im  RMS "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" at bin 37 im  RMS "), std::string::npos) << summary;
  EXPECT_NE(summary.find("constant-255  /dev/pts/9  NO ANSWER  diagnosis: the answer holds 300 "
                         "bytes; 1024 needed"),
            std::string::npos)
      << summary;
  std::istringstream csv(ReadFile(dir / "report/results.csv"));
  std::string line;
  std::getline(csv, line);
  // The input the port lost is empty: these frames went through no port
  // that counts it; so are the history's two last columns, with no history.
  EXPECT_EQ(line,
            "frame,port,verdict,max_error,bin,part,rms,sqnr_db,bit_exact,diagnosis,seconds,"
            "input_lost,since_last,first_failed");
  std::vector<std::string> rows;
  while (std::getline(csv, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), std::size(kSamples));
  EXPECT_TRUE(rows[1].starts_with("cos-3-1000,/dev/pts/9,FAIL,4097.00,37,im,")) << rows[1];
  // The check's diagnosis: not the reference bit for bit, and the fault
  // that makes it so.
  EXPECT_TRUE(rows[1].ends_with(
      ",\"no: 1 of 256 parts differ, the first at bin 37 im (board -4097, reference -1)\","
      "flip-bit: the answer is the reference with: bit 12 of bin 37's imaginary word,0.500,,,"))
      << rows[1];
  EXPECT_TRUE(rows[0].ends_with(",yes,none,0.500,,,")) << rows[0];
  EXPECT_EQ(rows[2],
            "constant-255,/dev/pts/9,NO ANSWER,,,,,,not computed,"
            "the answer holds 300 bytes; 1024 needed,0.500,,,");
  EXPECT_TRUE(rows[4].starts_with("\"odd <&\"\"name\"\">, \\xff.bin\",,SKIPPED,")) << rows[4];
}

TEST(Report, TheKeptFramesReplayToTheSameFigures) {
  TempDir dir;
  WriteSampleReport(dir);
  struct Lines : ResultSink {
    std::vector<std::string> lines;
    void Take(FrameResult&& r) override { lines.push_back(SummaryLine(r)); }
  } replayed;
  const ReplayOutcome out = Replay(dir / "report", replayed);
  ASSERT_TRUE(out.ok) << out.error;
  // The frames that did not pass and were sent: the failures, the short
  // answer, the frame out of range.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(kSamples); ++i)
    if (kSamples[i].verdict != Verdict::kPass && kSamples[i].verdict != Verdict::kSkipped)
      expected.push_back(SummaryLine(Make(kSamples[i], i)));
  EXPECT_EQ(replayed.lines, expected);
  EXPECT_EQ(ReadFile(dir / "report/frames/00001-cos-3-1000.sent").size(), 521u);
  EXPECT_EQ(ReadFile(dir / "report/frames/00001-cos-3-1000.answer").size(), 1024u);
}

// chromium, headless, with no network; the page as a browser reads it.
testing::ProcessResult Browser(const TempDir& dir, const std::string& what,
                               const std::string& size = "--window-size=1000,800") {
  return testing::Chromium(dir, dir / "report/report.html", what, size);
}

TEST(Report, ThePageDrawsEveryChartInABrowserWithNothingButItself) {
  TempDir dir;
  WriteSampleReport(dir);
  const std::string page = ReadFile(dir / "report/report.html");
  EXPECT_EQ(page.find("<script src"), std::string::npos) << "nothing loaded from elsewhere";
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_NE(page.find("Dygraph"), std::string::npos);
  const auto r = Browser(dir, "--dump-dom");
  ASSERT_EQ(r.status, 0) << r.err;
  // The two charts per frame and the chart of the first of the two failing
  // frames, which fail by the same bit and make one group.
  EXPECT_NE(r.out.find("data-charts=\"3\" data-charts-drawn=\"3\""), std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("(charts drawn)</title>"), std::string::npos);
  EXPECT_NE(r.out.find("<canvas"), std::string::npos);
}

TEST(Report, TheChartsArePaintedOnThePage) {
  TempDir dir;
  WriteSampleReport(dir);
  const auto r = Browser(dir, "--screenshot=" + dir / "page.png", "--window-size=1000,2200");
  ASSERT_EQ(r.status, 0) << r.err;
  QImage shot;
  ASSERT_TRUE(shot.load(QString::fromStdString(dir / "page.png")));
  // The curves' colours: the error's real part red, the imaginary part
  // blue, and the points per frame of the first suite blue, of the second
  // red. Nothing else on the page has them.
  int red = 0, blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90) ++red;
      if (qRed(p) < 90 && qGreen(p) > 90 && qGreen(p) < 160 && qBlue(p) > 160) ++blue;
    }
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 500);
  if (HasFailure()) shot.save(QString::fromStdString(::testing::TempDir() + "/page.png"));
}

// A run of `frames` frames in four suites, every one failing by the same
// flipped bit (the longest rows a page has), made up from one judged frame
// and written through the writer.
Totals WriteManyFrames(const TempDir& dir, std::size_t frames) {
  FrameResult failing = Make({"random-1-0", 0, Verdict::kFail}, 0);
  ReportWriter w;
  std::string error;
  EXPECT_TRUE(w.Open(dir / "report", {"one", "two", "three", "four"}, "Many frames", error))
      << error;
  for (std::size_t i = 0; i < frames; ++i) {
    FrameResult r = failing;
    r.index = i;
    r.suite = i * 4 / frames;
    r.name = "random-" + std::to_string(i) + "-1";
    w.Take(std::move(r));
  }
  RunSummary run;
  run.ports.push_back({"/dev/pts/9", frames, false, 0});
  run.done = run.total = frames;
  EXPECT_TRUE(w.Finish(run, error)) << error;
  return w.totals();
}

// 10 000 frames failing for one reason: one section, a handful of charts,
// a page of a few MB that a browser draws whole (how long it takes is
// bench_report's).
TEST(Report, TenThousandFramesFailingAlikeMakeAPageOfAFewMegabytesWithOneSection) {
  TempDir dir;
  WriteManyFrames(dir, 10000);
  const std::string page = ReadFile(dir / "report/report.html");
  EXPECT_LT(page.size(), 5u << 20) << "bytes";
  EXPECT_EQ(testing::Occurrences(page, "<section class=\"group\""), 1u);
  EXPECT_LE(testing::Occurrences(page, "class=\"chart"), 6u);
  EXPECT_NE(page.find("<tr id=\"frame-10000\""), std::string::npos) << "every frame in the table";
  const auto r = Browser(dir, "--dump-dom");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("data-charts=\"3\" data-charts-drawn=\"3\""), std::string::npos)
      << r.out.substr(0, 2000);
}

TEST(ReportText, QuotingForCsvAndXml) {
  EXPECT_EQ(CsvField("plain"), "plain");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"x\""), "\"say \"\"x\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(XmlText("<a & 'b'>\""), "&lt;a &amp; &#39;b&#39;&gt;&quot;");
  EXPECT_EQ(XmlText("caf\xc3\xa9 \xff\x01"), "caf\xc3\xa9 \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Decimal(-0.001L, 2), "0.00");
  EXPECT_EQ(Decimal(30.345L, 1), "30.3");
  EXPECT_EQ(FileSafe("a b/../c.bin"), "a_b_.._c.bin");
  EXPECT_EQ(FileSafe(".hidden"), "_.hidden");
}

// Every name comes back from its escaped form byte for byte, and the
// escaped form is one line of UTF-8 that XML can carry: every string of up to
// two bytes, and names a file system may hold.
TEST(ReportText, EscapedNamesComeBackByteForByte) {
  std::vector<std::string> names = {"",
                                    "plain.bin",
                                    "caf\xc3\xa9",
                                    "a\\nb",
                                    "\xef\xbf\xbe",
                                    "\xed\xa0\x80",
                                    "\xe2\x80\xa8",
                                    "\xf4\x90\x80\x80",
                                    "\\x41"};
  for (int a = 0; a < 256; ++a) {
    names.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) names.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  for (const std::string& name : names) {
    const std::string escaped = EscapedName(name);
    std::string back;
    ASSERT_TRUE(UnescapedName(escaped, back)) << escaped;
    EXPECT_EQ(back, name) << escaped;
    EXPECT_EQ(XmlText(escaped).find("\xEF\xBF\xBD"), std::string::npos) << escaped;
    EXPECT_EQ(escaped.find_first_of("\n\r\t"), std::string::npos) << escaped;
  }
  for (const char* text : {"\\", "\\q", "\\x4", "\\xg0", "a\\"}) {
    std::string back;
    EXPECT_FALSE(UnescapedName(text, back)) << text;
  }
}

}  // namespace
}  // namespace brunsvoll::campaign
