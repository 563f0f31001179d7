// brunsvoll-sweep's command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/line_settings.h"

namespace brunsvoll::sweep {

extern const char kUsage[];

struct Options {
  enum class Mode {
    kRun,
    kReplay,
    kOutputs,
    kExport,
    kList,
    kFrame,
    kHelp,
    kVersion
  } mode = Mode::kRun;
  std::vector<std::string> ports;
  LineSettings line;                      // "Port settings"' start values unless --baud
  std::optional<std::int32_t> tolerance;  // nothing: the check's default rule
  std::vector<std::string> suites;
  std::string report;      // --report DIR
  std::string replay;      // --replay DIR
  std::string export_dir;  // --export DIR
  std::string outputs;     // --outputs DIR
  std::string history;     // --history FILE
  std::string label;       // --label TEXT ("": the date and time)
  std::string frame;       // --frame NAME
  bool list = false;       // --list
  bool bit_exact = false;  // --bit-exact
  int give_up_after = 3;
  std::chrono::milliseconds reopen_wait{5000};  // --reopen
};

// The options, or the usage error's text in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace brunsvoll::sweep
