// The board's RTL against the reference fixed-point FFT: every frame of the
// built-in suites exported, sent through bv_board_core under Icarus Verilog
// (tests/hdl/tb_vectors.v), and its outputs judged by brunsvoll-sweep
// --outputs as a board's answers, bit for bit; and the RTL with a planted
// fault, whose answers the diagnosis names in the report.
#include <gtest/gtest.h>

#include <sstream>

#include "check/fixed_fft.h"
#include "icarus.h"

namespace brunsvoll::testing {
namespace {

// Every built-in suite, as brunsvoll-sweep --help lists them.
const std::vector<std::string> kBuiltInSuites = {"impulses", "harmonics", "constant", "edges",
                                                 "random:20:7"};

// The values of a file of hex lines.
std::vector<std::uint32_t> HexLines(const std::string& text) {
  std::vector<std::uint32_t> values;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    values.push_back(static_cast<std::uint32_t>(std::stoul(line, nullptr, 16)));
  return values;
}

class RtlBench : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools({IVERILOG, VVP});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  }

  // Exports the suites into DIR/vectors, builds tb_vectors with `sources`
  // and runs it there; the bench's standard output.
  std::string Run(const std::vector<std::string>& suites, const std::vector<std::string>& sources,
                  const std::vector<std::string>& plusargs) {
    const ProcessResult exported = ExportVectors(dir_.path(), "vectors", suites);
    EXPECT_EQ(exported.status, 0) << exported.err;
    std::vector<std::string> all{BenchSource("tb_vectors.v")};
    all.insert(all.end(), sources.begin(), sources.end());
    std::string log;
    const std::string vvp = BuildBench(dir_, "tb_vectors", all, log);
    EXPECT_NE(vvp, "") << log;
    if (vvp.empty()) return "";
    const ProcessResult r = RunBench(vvp, plusargs, vectors(), 170);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  }

  std::string vectors() const { return dir_ / "vectors"; }
  std::string Read(const std::string& stem, const char* suffix) const {
    return ReadFile(vectors() + "/" + stem + suffix);
  }

  TempDir dir_;
};

// The report's frame lines, between its title and its totals.
std::vector<std::string> FrameLines(const std::string& summary) {
  std::vector<std::string> lines;
  std::istringstream in(summary);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.starts_with("totals: ")) lines.push_back(line);
  return lines;
}

TEST_F(RtlBench, EveryBuiltInFrameIsAnsweredBitForBitAsTheReferenceAnswersIt) {
  const std::string out = Run(kBuiltInSuites, HdlSources(), {"+gaps=20", "+seed=3"});
  const std::vector<std::string> stems = VectorStems(vectors());
  ASSERT_EQ(stems.size(), 357u);
  EXPECT_NE(out.find("tb_vectors: 357 frames, 357 answers"), std::string::npos) << out;
  // The outputs judged as a board's answers: every frame bit for bit, each
  // passing but the five whose exact transform leaves the 18-bit range.
  const ProcessResult judged = JudgeOutputs(dir_.path(), "vectors", "report");
  EXPECT_EQ(judged.status, 0) << judged.err;
  const std::string summary = ReadFile(dir_ / "report/summary.txt");
  EXPECT_NE(summary.find("\ntotals: 357 frames, 352 passed, 0 failed, 0 no answer, 5 out of range, "
                         "0 skipped\n"),
            std::string::npos)
      << summary.substr(0, 2000);
  const std::vector<std::string> lines = FrameLines(summary);
  ASSERT_EQ(lines.size(), 357u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("  simulation  "), std::string::npos) << line;
    EXPECT_NE(line.find("  bit-exact yes  "), std::string::npos) << line;
  }
}

// Where the fault shows at all (not on an impulse at sample 0, whose
// butterflies multiply nothing but zeros), the answer fails, and the check's
// diagnosis names the fault in the report.
TEST_F(RtlBench, ATwiddleIndexOffByOneGivesAnswersTheDiagnosisNamesSo) {
  Run({"impulses", "random:20:7"},
      HdlSources("bv_twiddle_rom.v", BenchSource("faults/bv_twiddle_rom.v")), {});
  const std::vector<std::string> stems = VectorStems(vectors());
  ASSERT_EQ(stems.size(), 85u);
  const ProcessResult judged = JudgeOutputs(dir_.path(), "vectors", "report");
  EXPECT_EQ(judged.status, 1) << judged.err;
  const std::vector<std::string> lines = FrameLines(ReadFile(dir_ / "report/summary.txt"));
  ASSERT_EQ(lines.size(), 85u);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < stems.size(); ++i) {
    const std::vector<std::uint32_t> in = HexLines(Read(stems[i], ".in.hex"));
    ASSERT_EQ(in.size(), 128u);
    FrameWords words{};
    std::copy(in.begin(), in.end(), words.begin());
    if (FixedFft(words, {.twiddle_offset = 1}) == FixedFft(words)) {
      EXPECT_NE(lines[i].find("  simulation  PASS  "), std::string::npos) << lines[i];
      continue;
    }
    ++shown;
    EXPECT_NE(lines[i].find("  simulation  FAIL  "), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("diagnosis: twiddle-off-by-one"), std::string::npos) << lines[i];
  }
  EXPECT_GE(shown, 70u);
}

}  // namespace
}  // namespace brunsvoll::testing
