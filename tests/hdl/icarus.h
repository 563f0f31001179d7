// The board's RTL (hdl/) and its test benches (tests/hdl/*.v) under Icarus
// Verilog: building a bench in a test's temporary folder and running it.
#pragma once

#include <string>
#include <vector>

#include "run_process.h"
#include "tempdir.h"

namespace brunsvoll::testing {

// The tools that are not installed, "" when all are: a test skips then.
std::string MissingTools(const std::vector<std::string>& tools);

// The RTL's source files the build takes (BRUNSVOLL_RTL_SOURCES: every
// hdl/*.v unless an engineer named their own), with the one named
// `replaced` (a file name, as "bv_twiddle_rom.v") swapped for `by` when
// given.
std::vector<std::string> HdlSources(const std::string& replaced = {}, const std::string& by = {});

// Every hdl/*.v, whatever the build takes.
std::vector<std::string> HdlFolderSources();

// The path of a bench's source in tests/hdl.
std::string BenchSource(const std::string& name);

// Builds `sources` into DIR/NAME.vvp with iverilog; its path, or "" with
// iverilog's messages in `log`.
std::string BuildBench(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& sources, std::string& log);

// Runs a built bench in `cwd` with its plusargs; killed after `seconds`.
ProcessResult RunBench(const std::string& vvp, const std::vector<std::string>& plusargs,
                       const std::string& cwd, int seconds);

// brunsvoll-sweep --export DIR SUITE..., run in `cwd`.
ProcessResult ExportVectors(const std::string& cwd, const std::string& dir,
                            const std::vector<std::string>& suites);

// brunsvoll-sweep --outputs DIR --report REPORT, run in `cwd`: the bench's
// outputs judged as a board's answers.
ProcessResult JudgeOutputs(const std::string& cwd, const std::string& dir,
                           const std::string& report);

// The stems of vectors.txt's frames that have vectors (not skipped).
std::vector<std::string> VectorStems(const std::string& dir);

}  // namespace brunsvoll::testing
