#include "tools/board/options.h"

#include <utility>

#include "core/line_settings.h"
#include "tools/board/fault_play.h"

namespace brunsvoll::board {

namespace {

ParsedOptions Refuse(std::string error) {
  ParsedOptions refused;
  refused.action = ParsedOptions::Action::kRefuse;
  refused.error = std::move(error);
  return refused;
}

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string> args) {
  using Action = ParsedOptions::Action;
  ParsedOptions parsed;
  Options& options = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      parsed.action = Action::kHelp;
      return parsed;
    } else if (a == "--version") {
      parsed.action = Action::kVersion;
      return parsed;
    } else if (a == "--link") {
      if (!has_value) return Refuse("--link needs a name for the board's link");
      options.link = args[++i];
    } else if (a == "--no-link") {
      options.make_link = false;
    } else if (a == "--fast") {
      options.fast = true;
    } else if (a == "--echo") {
      options.echo = true;
    } else if (a == "--flip-bit") {
      const std::string needs = "--flip-bit needs BIN:PART:BIT (0..127, re or im, 0..31)";
      if (!has_value) return Refuse(needs);
      options.flip = ParseBitFlip(args[++i]);
      if (!options.flip) return Refuse(needs + ", not " + args[i]);
    } else if (a == "--fault") {
      const std::string needs = "--fault needs the name of a fault (--help lists them)";
      if (!has_value) return Refuse(needs);
      options.fault = FaultByName(args[++i]);
      if (!options.fault) return Refuse(needs + ", not " + args[i]);
    } else if (a == "--high-bits") {
      const std::string needs = "--high-bits needs sign or ones";
      const auto high = has_value ? ParseHighBits(args[++i]) : std::nullopt;
      if (!high) return Refuse(has_value ? needs + ", not " + args[i] : needs);
      options.high_bits = *high;
    } else if (a == "--zeros") {
      options.zeros = true;
    } else if (a == "--baud") {
      const auto baud = has_value ? ParseBaud(args[++i]) : std::nullopt;
      if (!baud)
        return Refuse("--baud needs a rate from " + std::to_string(kMinBaud) + " to " +
                      std::to_string(kMaxBaud));
      options.baud = *baud;
    } else {
      return Refuse("unknown option " + a);
    }
  }
  return parsed;
}

}  // namespace brunsvoll::board
