/*
 * Turns the command line into an action with its options, or into a refusal that carries the
 * reason. ParseOptions walks the arguments once from left to right, hands the fault texts to their
 * own parsers and stops at the first argument it cannot take. Conflicts with --rtl are looked for
 * only after the walk, when every option is known.
 */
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

// The faults --rtl plays, for its refusal of the others.
std::string FaultsOfTheLine() {
  std::string names;
  // The names come from the fault table, so the refusal text follows any change to it.
  for (const FaultPlay& f : Faults())
    if (f.of_the_line) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

// What --rtl cannot take with it ("" when nothing): the RTL has its own
// arithmetic, so a fault of the C++ board's arithmetic or of its result's
// bits is not the RTL's to play (a fault of the RTL is planted in its
// sources), and echo mode transforms nothing.
std::string RtlRefusal(const Options& o) {
  // The first conflict found is the one reported. Options that only shape the line, such as --baud
  // and --fast, are not tested here because they work with either engine.
  if (o.echo) return "--rtl and --echo exclude each other: echo mode transforms nothing";
  if (o.flip)
    return "--flip-bit flips a bit of the C++ board's own result, not with --rtl (plant a "
           "fault of the RTL in its sources)";
  if (!o.nudges.empty())
    return "--nudge moves a word of the C++ board's own result, not with --rtl (plant a fault "
           "of the RTL in its sources)";
  if (o.zeros || o.high_bits != HighBits::kZero)
    return "--zeros and --high-bits set the C++ board's own result, not with --rtl (plant a "
           "fault of the RTL in its sources)";
  // The index is usable as it stands because FaultByName gave it. A fault of the line passes,
  // since it is played on the answer's bytes after the engine has made them.
  if (o.fault && !Faults()[*o.fault].of_the_line)
    return std::string("--fault ") + Faults()[*o.fault].name +
           " is a fault of the C++ board's own transform, not with --rtl; the RTL board plays "
           "the faults of the line: " +
           FaultsOfTheLine() + " (plant a fault of the RTL in its sources)";
  return "";
}

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string> args) {
  using Action = ParsedOptions::Action;
  ParsedOptions parsed;
  Options& options = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested before each args[++i], which would otherwise read past the end. The next argument is
    // taken as the value whatever it looks like, even if it starts with dashes.
    const bool has_value = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      // Returns at once, so later arguments are not checked and --rtl conflicts do not matter; a
      // bad argument before this one has already been refused.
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
    } else if (a == "--rtl") {
      options.rtl = true;
    } else if (a == "--flip-bit") {
      const std::string needs = "--flip-bit needs BIN:PART:BIT (0..127, re or im, 0..31)";
      if (!has_value) return Refuse(needs);
      options.flip = ParseBitFlip(args[++i]);
      // The index has already moved on, so args[i] is the refused value, not the option's name.
      if (!options.flip) return Refuse(needs + ", not " + args[i]);
    } else if (a == "--nudge") {
      const std::string needs =
          "--nudge needs BIN:PART:UNITS (0..127, re or im, -131072..131071 but not 0)";
      if (!has_value) return Refuse(needs);
      const auto nudge = ParseNudge(args[++i]);
      if (!nudge) return Refuse(needs + ", not " + args[i]);
      // Nudges add up when the option is repeated, whereas a second --flip-bit or --fault replaces
      // the first.
      options.nudges.push_back(*nudge);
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
  // Checking after the loop makes the order of the options irrelevant: --rtl --echo and --echo
  // --rtl are refused alike.
  if (options.rtl)
    if (std::string refusal = RtlRefusal(options); !refusal.empty()) return Refuse(refusal);
  return parsed;
}

}  // namespace brunsvoll::board
