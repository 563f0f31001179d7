/*
 * Picks the Verilog sources for the HDL tests and runs the simulator and brunsvoll-sweep as child
 * processes. A test passes the path BuildBench returns on to RunBench; around that, ExportVectors
 * comes before VectorStems, which reads vectors.txt in the exported folder, and JudgeOutputs comes
 * after the bench has run. Nothing is kept between calls, and the functions assert nothing: a
 * failure comes back as a ProcessResult, an empty path or a list of tools, for the caller to
 * check.
 */
#include "icarus.h"

#include <unistd.h>

#include <sstream>

#include "rtl_sources.h"

namespace brunsvoll::testing {

std::string MissingTools(const std::vector<std::string>& tools) {
  std::string missing;
  // access() takes each entry as a path and does not search PATH, so a bare command name is looked
  // for in the working directory only.
  for (const std::string& tool : tools)
    if (::access(tool.c_str(), X_OK) != 0) missing += (missing.empty() ? "" : ", ") + tool;
  return missing;
}

std::vector<std::string> HdlSources(const std::string& replaced, const std::string& by) {
  std::vector<std::string> sources;
  for (const std::string path : kRtlSources) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // Only the file name is compared, never the folder. A `replaced` that matches no file swaps
    // nothing and raises no error.
    sources.push_back(name == replaced ? by : path);
  }
  return sources;
}

std::vector<std::string> HdlFolderSources() {
  std::vector<std::string> sources;
  for (const std::string& name : Entries(HDL_DIR))
    if (name.ends_with(".v")) sources.push_back(std::string(HDL_DIR) + "/" + name);
  return sources;
}

std::string BenchSource(const std::string& name) { return std::string(BENCH_DIR) + "/" + name; }

std::string BuildBench(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& sources, std::string& log) {
  const std::string vvp = dir / (name + ".vvp");
  std::vector<std::string> argv{IVERILOG, "-g2012", "-Wall", "-Wno-timescale", "-o", vvp};
  argv.insert(argv.end(), sources.begin(), sources.end());
  const ProcessResult r = RunProcess(argv, "", dir.path(), {}, 120);
  // Filled on success too: warnings land here without failing the build.
  log = r.out + r.err;
  return r.status == 0 && Exists(vvp) ? vvp : std::string();
}

ProcessResult RunBench(const std::string& vvp, const std::vector<std::string>& plusargs,
                       const std::string& cwd, int seconds) {
  std::vector<std::string> argv{VVP, "-n", vvp};
  argv.insert(argv.end(), plusargs.begin(), plusargs.end());
  return RunProcess(argv, "", cwd, {}, seconds);
}

ProcessResult ExportVectors(const std::string& cwd, const std::string& dir,
                            const std::vector<std::string>& suites) {
  std::vector<std::string> argv{BRUNSVOLL_SWEEP, "--export", dir};
  argv.insert(argv.end(), suites.begin(), suites.end());
  return RunProcess(argv, "", cwd, {}, 120);
}

ProcessResult JudgeOutputs(const std::string& cwd, const std::string& dir,
                           const std::string& report) {
  return RunProcess({BRUNSVOLL_SWEEP, "--outputs", dir, "--report", report}, "", cwd, {}, 120);
}

std::vector<std::string> VectorStems(const std::string& dir) {
  std::vector<std::string> stems;
  std::istringstream index(ReadFile(dir + "/vectors.txt"));
  for (std::string line; std::getline(index, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Without a tab, find gives npos and the whole line is the stem.
    const std::string stem = line.substr(0, line.find('\t'));
    if (Exists(dir + "/" + stem + ".in.hex")) stems.push_back(stem);
  }
  return stems;
}

}  // namespace brunsvoll::testing
