// The board's RTL against the reference fixed-point FFT: every frame of the
// built-in suites exported, sent through bv_board_core under Icarus Verilog
// (tests/hdl/tb_vectors.v) and its answer compared bit for bit; and the RTL
// with a planted fault, whose answers the check's diagnosis names.
#include <gtest/gtest.h>

#include <sstream>

#include "check/diagnosis.h"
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

TEST_F(RtlBench, EveryBuiltInFrameIsAnsweredBitForBitAsTheReferenceAnswersIt) {
  const std::string out = Run(kBuiltInSuites, HdlSources(), {"+gaps=20", "+seed=3"});
  const std::vector<std::string> stems = VectorStems(vectors());
  ASSERT_EQ(stems.size(), 357u);
  EXPECT_NE(out.find("tb_vectors: 357 frames, 357 answers"), std::string::npos) << out;
  std::vector<std::string> differ;
  for (const std::string& stem : stems)
    if (Read(stem, ".out.hex") != Read(stem, ".expected.hex")) differ.push_back(stem);
  EXPECT_EQ(differ.size(), 0u) << "the first that differs: " << (differ.empty() ? "" : differ[0]);
}

// Where the fault shows at all (not on an impulse at sample 0, whose
// butterflies multiply nothing but zeros), the answer differs from the
// reference, and the check's diagnosis names the fault.
TEST_F(RtlBench, ATwiddleIndexOffByOneGivesAnswersTheDiagnosisNamesSo) {
  Run({"impulses", "random:20:7"},
      HdlSources("bv_twiddle_rom.v", BenchSource("faults/bv_twiddle_rom.v")), {});
  const std::vector<std::string> stems = VectorStems(vectors());
  ASSERT_EQ(stems.size(), 85u);
  std::size_t shown = 0;
  for (const std::string& stem : stems) {
    const std::string answer = Read(stem, ".out.hex");
    const std::vector<std::uint32_t> in = HexLines(Read(stem, ".in.hex"));
    const std::vector<std::uint32_t> parts = HexLines(answer);
    ASSERT_EQ(in.size(), 128u);
    ASSERT_EQ(parts.size(), 256u) << stem << " has no answer";
    FrameWords words{};
    AnswerWords got{};
    std::copy(in.begin(), in.end(), words.begin());
    std::copy(parts.begin(), parts.end(), got.begin());
    if (FixedFft(words, {.twiddle_offset = 1}) == FixedFft(words)) {
      EXPECT_EQ(answer, Read(stem, ".expected.hex")) << stem;
      continue;
    }
    ++shown;
    EXPECT_NE(answer, Read(stem, ".expected.hex")) << stem;
    const Diagnosis d = Diagnose(words, got);
    std::string names;
    for (const FaultMatch& m : d.matches) names += m.name + " ";
    EXPECT_NE(names.find("twiddle-off-by-one "), std::string::npos) << stem << ": " << names;
  }
  EXPECT_GE(shown, 70u);
}

}  // namespace
}  // namespace brunsvoll::testing
