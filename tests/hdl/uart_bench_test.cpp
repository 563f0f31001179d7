// The UART at the bit level (tests/hdl/tb_uart.v) and the FPGA design at its
// pins (tests/hdl/tb_top.v), under Icarus Verilog; and the RTL clean under
// Verilator's lint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "campaign/frames.h"
#include "icarus.h"

namespace brunsvoll::testing {
namespace {

TEST(RtlUart, FramingTheDividerAndAMissingStopBitAtTheBitLevel) {
  const std::string missing = MissingTools({IVERILOG, VVP});
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  TempDir dir;
  std::string log;
  // Takes the two UART modules straight from HDL_DIR, not from HdlSources, so this bench does not
  // depend on which sources the build was given.
  const std::string vvp =
      BuildBench(dir, "tb_uart",
                 {BenchSource("tb_uart.v"), std::string(HDL_DIR) + "/bv_uart_rx.v",
                  std::string(HDL_DIR) + "/bv_uart_tx.v"},
                 log);
  ASSERT_NE(vvp, "") << log;
  const ProcessResult r = RunBench(vvp, {}, dir.path(), 60);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The bench's closing line is required besides the status, so a simulation that ends early with
  // status 0 still fails.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("tb_uart: [0-9]+ checks passed"))) << r.out;
}

TEST(RtlTop, TheFpgaDesignAnswersAFrameOnItsPinsAndDropsOneCutOffBySilence) {
  const std::string missing = MissingTools({IVERILOG, VVP});
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  TempDir dir;
  const auto frame = campaign::FrameByName("random-5-3");
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  dir.Write("frames/one.bin", std::string(frame->begin(), frame->end()));
  // The suite "frames" is the folder made above, found relative to the working directory. The
  // names used below show the export's pattern: a five-digit index, then the frame's file name, so
  // one.bin becomes 00000-one.bin.
  const ProcessResult exported = ExportVectors(dir.path(), "vectors", {"frames"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<std::string> sources{BenchSource("tb_top.v")};
  for (const std::string& f : HdlSources()) sources.push_back(f);
  std::string log;
  const std::string vvp = BuildBench(dir, "tb_top", sources, log);
  ASSERT_NE(vvp, "") << log;
  // Run inside the vectors folder because the plusargs name their files without one.
  const ProcessResult r =
      RunBench(vvp, {"+in=00000-one.bin.in.hex", "+expected=00000-one.bin.expected.hex"},
               dir / "vectors", 120);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tb_top: the answer is the expected one"), std::string::npos) << r.out;
}

// Every module of hdl/ is clean under `verilator --lint-only -Wall` as the
// top of its own hierarchy, and says in its first comment what it is.
TEST(RtlLint, EveryModuleIsCleanUnderVerilatorsLintAndSaysWhatItIs) {
  const std::string missing = MissingTools({VERILATOR});
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  TempDir dir;
  const std::vector<std::string> sources = HdlFolderSources();
  // Guards the loop: with an empty list it would check nothing and pass.
  ASSERT_GE(sources.size(), 9u);
  for (const std::string& source : sources) {
    const std::string file = source.substr(source.rfind('/') + 1);
    // Drops the two characters of ".v", which HdlFolderSources has made sure of: bv_uart_rx.v
    // gives bv_uart_rx. The file must therefore define a module of its own name.
    const std::string module = file.substr(0, file.size() - 2);
    const std::string text = ReadFile(source);
    EXPECT_TRUE(text.starts_with("// " + module + ": ")) << file << " opens with what it is";
    EXPECT_NE(text.find("// Ports:"), std::string::npos) << file << " lists its ports";
    // The newline and the space pin down the whole name at the start of a line; a longer name that
    // merely begins the same does not match.
    EXPECT_NE(text.find("\nmodule " + module + " "), std::string::npos) << file;
    std::vector<std::string> argv{VERILATOR, "--lint-only", "-Wall", "--top-module", module};
    // All sources go in, so that the modules the top one instantiates are found; --top-module
    // picks the one under test.
    argv.insert(argv.end(), sources.begin(), sources.end());
    const ProcessResult r = RunProcess(argv, "", dir.path(), {}, 120);
    EXPECT_EQ(r.status, 0) << module << ":\n" << r.err;
    // Standard error must be empty as well, so a message that leaves the exit status at 0 still
    // fails the module.
    EXPECT_EQ(r.err, "") << module;
  }
}

}  // namespace
}  // namespace brunsvoll::testing
