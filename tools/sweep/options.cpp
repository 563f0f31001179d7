/*
 * Turns the argument strings into an Options whose mode main switches on, or into a one-line
 * reason for refusing them, and holds the text of --help. One pass over the arguments collects
 * values, flags and suites in whatever order they come; what may go together is judged only after
 * it. The helpers share one error string, and text in it means refusal, so it has to be empty when
 * parsing begins. Ports, suites and folders are stored as text here, without being opened.
 */
#include "tools/sweep/options.h"

namespace brunsvoll::sweep {

// Main prints this as it stands. The parser does not read it: option names are matched by their
// own literals in HasValue, TakeValue and ParseOptions, and limits stand in the code, so a change
// to an option has to be made in both places.
const char kUsage[] =
    "Usage: brunsvoll-sweep --port PORT [--port PORT ...] [--baud N] [--tolerance N] "
    "[--reopen SECONDS] [--bit-exact] [--history FILE [--label TEXT]] SUITE... --report DIR\n"
    "  or:  brunsvoll-sweep --replay DIR [--report DIR] [--bit-exact] [--history FILE "
    "[--label TEXT]]\n"
    "  or:  brunsvoll-sweep --export DIR [--tolerance N] SUITE...\n"
    "  or:  brunsvoll-sweep --outputs DIR [--report DIR] [--bit-exact] [--history FILE "
    "[--label TEXT]]\n"
    "  or:  brunsvoll-sweep --history FILE --list | --frame NAME\n"
    "  or:  brunsvoll-sweep --help | --version\n"
    "\n"
    "A regression campaign of the board's FFT: every frame of the suites is sent\n"
    "to the board, its answer collected and checked against the exact transform,\n"
    "and everything is written to a report folder. Several ports run at once,\n"
    "the frames shared out between them.\n"
    "\n"
    "Suites:\n"
    "  impulses       an impulse at 13 positions, at 5 amplitudes up to full scale\n"
    "  harmonics      each of the 64 cosine and 63 sine harmonics alone, and bin\n"
    "                 64's cosine in the imaginary part (its sine is zero), at 16\n"
    "                 and at 1000 units\n"
    "  constant       constant levels: six in the real part, one in the imaginary\n"
    "  random:N:SEED  N random mixes of complex exponentials, scaled so that a\n"
    "                 correct board passes; SEED from 0 to 18446744073709551615\n"
    "  edges          the ends of the 16-bit input range, alternating signs, a\n"
    "                 full-scale square wave; frames whose exact transform leaves\n"
    "                 the 18-bit range are reported OUT OF RANGE, not as a fault\n"
    "  FRAME          one built-in frame by its name: impulse-7-512, cos-3-16,\n"
    "                 constant-255, random-7-3, edge-max, ...\n"
    "  FOLDER         every frame file in the folder, named by its file (names\n"
    "                 starting with '.' and sub-folders are left out)\n"
    "  FILE           one frame file\n"
    "  FILE.suite     a suite file: one suite a line, optionally followed by\n"
    "                 \"tolerance N\" and \"bit-exact\"; '#' starts a comment line\n"
    "\n"
    "A frame file is a hex-text script that \"Convert to bin\" makes one frame\n"
    "of 128 words of (as \"Generate sinX/cosX combination\" writes it), or else\n"
    "a binary image of one frame; any other file is reported SKIPPED by name,\n"
    "with the byte where its reading ends, never sent, and fails the run.\n"
    "\n"
    "Options:\n"
    "  --port PORT    a port with a board; give it again for more boards. A local\n"
    "                 port (/dev/ttyUSB0, or better its /dev/serial/by-id/ name,\n"
    "                 which survives a reset), or a board on another machine\n"
    "                 behind a serial server: rfc2217://HOST:PORT (the line's\n"
    "                 settings set through RFC 2217) or socket://HOST:PORT (raw\n"
    "                 TCP, the server's own settings).\n"
    "  --baud N       the line rate (default 19200; 8N1, no flow control, as the\n"
    "                 start values of \"Port settings\").\n"
    "  --tolerance N  the largest |board - exact| that passes, in units of 2^-9,\n"
    "                 for suites without a tolerance of their own (default: the\n"
    "                 check's rule, 64 raised where the reference FFT errs more).\n"
    "  --report DIR   the report folder: summary.txt, results.csv, junit.xml,\n"
    "                 report.html, and frames/ with the frame sent and the answer\n"
    "                 received of every frame that did not pass.\n"
    "  --reopen SECONDS\n"
    "                 how long a port that vanished (a USB adapter re-enumerating,\n"
    "                 a serial server restarting) is waited for: it is tried again\n"
    "                 every 0.25 s (default 5; 0 gives it up at once).\n"
    "  --replay DIR   checks the frames and answers kept in the report DIR again,\n"
    "                 with no board; with --report, writes a report of that into\n"
    "                 another folder (DIR itself is refused).\n"
    "  --export DIR   writes every frame of the suites as vectors for a test\n"
    "                 bench of the board's RTL, sending nothing: for each frame\n"
    "                 NNNNN-NAME.in.hex (its 128 words, one a line) and\n"
    "                 NNNNN-NAME.expected.hex (the reference fixed-point FFT's\n"
    "                 256 parts as 18-bit values), vectors.txt listing them, and\n"
    "                 twiddles.hex, the twiddle ROM.\n"
    "  --outputs DIR  judges a simulation's answers as a board's, with no board:\n"
    "                 for every frame of DIR/vectors.txt (an --export), the\n"
    "                 NNNNN-NAME.out.hex that the simulated RTL wrote (256 values\n"
    "                 as in .expected.hex) against NNNNN-NAME.in.hex; a missing\n"
    "                 or short output is NO ANSWER. The port reads \"simulation\";\n"
    "                 with --report, the report as of a campaign.\n"
    "  --bit-exact    an answer that is not the reference fixed-point FFT's bit\n"
    "                 for bit fails, whatever its error.\n"
    "  --history FILE adds the run to the history FILE (an SQLite database, made\n"
    "                 when missing; keep it on a local disk) and compares each\n"
    "                 frame with its last finished run there: the report says\n"
    "                 what is newly failing, fixed, new, or down in SQNR by 1 dB\n"
    "                 or more, and since which run a frame fails.\n"
    "  --label TEXT   the run's label in the history (default: the date and time),\n"
    "                 such as the build's number.\n"
    "  --list         with --history alone: one line per run of the history.\n"
    "  --frame NAME   with --history alone: the frame's verdict, max error and\n"
    "                 SQNR in each run that has it.\n"
    "  --help         show this text.\n"
    "  --version      show the program's version.\n"
    "\n"
    "A frame fails when the check fails, or when a fault of the check's\n"
    "catalogue reproduces its answer exactly; the report names the fault. An\n"
    "answer word whose bits 31..18 are neither zero nor copies of bit 17 (a\n"
    "sign extension) fails the check.\n"
    "A board that answers nothing is NO ANSWER for that frame; after 3 such\n"
    "frames in a row its port is given up and the other ports run the rest.\n"
    "A port whose line fails gives its frame NO ANSWER and is opened again\n"
    "(\"reopened after 1.2 s\"), or given up when it does not come back.\n"
    "Ctrl-C stops after the frames being run and still writes the report.\n"
    "\n"
    "Exit status:\n"
    "  0  every frame passed.\n"
    "  1  some frame failed, got no answer or was not sent (SKIPPED), no frame\n"
    "     was sent at all (\"no frame was sent\"), or the run was stopped.\n"
    "     A replay that finds no kept frame to judge exits 1 too.\n"
    "  2  the run could not be made: a usage error, a port that cannot be\n"
    "     opened, a suite that cannot be read, a report that cannot be written,\n"
    "     a kept file of --replay that cannot be read or is larger than the\n"
    "     report writes, a file of --outputs that cannot be read or breaks its\n"
    "     format (the error names the file), a --history FILE that is no history\n"
    "     (not SQLite, another schema, a newer schema version, read-only, a\n"
    "     folder; said before anything is sent, the file left as it was), or a\n"
    "     run that could not be recorded in it (the history then stays as it was\n"
    "     before the run).\n"
    "With --export: 0 when the vectors are written, 2 when they cannot be.\n"
    "With --list and --frame: 0, or 2 with the reason.\n";

namespace {

// A whole number in plain digits, or nothing. --reopen is read through it too, with its own upper
// limit applied by the caller. Signs, spaces and fractions are refused, while leading zeros pass:
// "007" gives 7.
std::optional<std::int32_t> Tolerance(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // Nine digits make at most 999999999, below the 2147483647 a 32-bit int holds, so stoi has
  // nothing to throw about here.
  return std::stoi(text);
}

// What --export cannot take with it ("" when nothing), also set in `error`.
const std::string& ExportError(const Options& o, std::string& error) {
  // Ports and the other modes' folders are refused before the suites are counted, so --export with
  // a --replay and no suite is told about the --replay. An export needs at least one suite.
  if (!o.ports.empty() || !o.report.empty() || !o.replay.empty() || !o.outputs.empty())
    error = "--export takes no ports, no --report, no --replay and no --outputs";
  else if (o.suites.empty())
    error = "no SUITE given";
  // The caller's own string is handed back, so the test for a refusal is whether it is empty; a
  // message left from before would read as one.
  return error;
}

// An option with a value: false with `error` when the value does not fit.
bool TakeValue(const std::string& a, const std::string& v, Options& o, std::string& error) {
  if (a == "--port") {
    // Ports add up in the order given, whereas for the other options with a value a repeated one
    // replaces the earlier.
    o.ports.push_back(v);
  } else if (a == "--baud") {
    const auto baud = ParseBaud(v);
    if (!baud) error = "--baud needs a rate from 50 to 4000000, not " + v;
    if (baud) o.line.baud = *baud;
  } else if (a == "--reopen") {
    const auto t = Tolerance(v);
    // The limit is tested here and again before the assignment, because the value is reported and
    // stored in separate steps: 600 is stored, 601 sets the error and leaves reopen_wait as it
    // was.
    if (!t || *t > 600) error = "--reopen needs a whole number of seconds from 0 to 600, not " + v;
    if (t && *t <= 600) o.reopen_wait = std::chrono::seconds(*t);
  } else if (a == "--tolerance") {
    const auto t = Tolerance(v);
    if (!t) error = "--tolerance needs a whole number from 0, not " + v;
    if (t) o.tolerance = *t;
  } else {
    (a == "--report"    ? o.report
     : a == "--replay"  ? o.replay
     : a == "--export"  ? o.export_dir
     : a == "--outputs" ? o.outputs
     : a == "--history" ? o.history
     : a == "--label"   ? o.label
                        : o.frame) = v;
  }
  // Success is read from the error string alone, which works because parsing stops at the first
  // error and so enters here with the string empty.
  return error.empty();
}

// Tells whether the argument after this one belongs to it. A name added to this list also needs a
// branch in TakeValue, whose last alternative stores the value of whatever is left over in
// o.frame.
bool HasValue(const std::string& a) {
  // The whole argument has to match, so the form "--port=COM7" is not found here and ends in
  // ParseOptions as an unknown option.
  for (const char* option : {"--port", "--baud", "--tolerance", "--report", "--replay", "--export",
                             "--outputs", "--reopen", "--history", "--label", "--frame"})
    if (a == option) return true;
  return false;
}

// What the history's options cannot take with them ("" when nothing), also
// set in `error`.
const std::string& HistoryError(const Options& o, std::string& error) {
  // An empty text is the only sign that --frame was not given, so no separate flag is kept for it;
  // the other text options are tested the same way.
  const bool reading = o.list || !o.frame.empty();
  // The first rule broken gives the message, so the order matters: --list with --frame but without
  // a history is told about the missing history, not about the pair.
  if (reading && o.history.empty())
    error = "--list and --frame need --history FILE";
  else if (o.list && !o.frame.empty())
    error = "--list and --frame go one at a time";
  else if (reading &&
           (!o.ports.empty() || !o.suites.empty() || !o.report.empty() || !o.replay.empty() ||
            !o.export_dir.empty() || !o.outputs.empty() || !o.label.empty() || o.bit_exact))
    error = "--list and --frame take only --history FILE";
  else if (!o.label.empty() && o.history.empty())
    error = "--label needs --history FILE";
  else if (!o.export_dir.empty() && (!o.history.empty() || o.bit_exact))
    error = "--export takes no --history and no --bit-exact";
  return error;
}

}  // namespace

// Gives the options, or nothing with the reason in `error`, which the caller passes in empty. A
// bad option or value ends the pass at once, so the leftmost one is reported; conflicts between
// options wait until all arguments are read, which makes their order on the command line
// irrelevant.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // Help and version count only as the sole argument, and are settled before the pass because the
  // loop does not know these names.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) o.mode = Options::Mode::kHelp;
  if (args.size() == 1 && args[0] == "--version") o.mode = Options::Mode::kVersion;
  // Relies on a fresh Options starting as kRun: another mode at this point can only be help or
  // version, which need no further checks.
  if (o.mode != Options::Mode::kRun) return o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (HasValue(a)) {
      // Only the end of the arguments counts as a missing value. The next argument is taken
      // whatever it looks like: in "--label --list" the label becomes "--list".
      if (i + 1 == args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      // Stepping `i` here consumes the value, which would otherwise be read as a suite or an
      // option on the next turn.
      if (!TakeValue(a, args[++i], o, error)) return std::nullopt;
    } else if (a == "--list" || a == "--bit-exact") {
      (a == "--list" ? o.list : o.bit_exact) = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      // A lone "-" lands here too, being too short for an option. Whether a suite exists is not
      // asked during parsing.
      o.suites.push_back(a);
    }
  }
  // Comes before the modes are told apart because its rules cross them: --label may go with a run,
  // a replay or outputs, but not without a history, and --export refuses the history altogether.
  if (!HistoryError(o, error).empty()) return std::nullopt;
  // Both at once were refused just above, so one test of o.list decides between the two modes.
  if (o.list || !o.frame.empty()) {
    o.mode = o.list ? Options::Mode::kList : Options::Mode::kFrame;
    return o;
  }
  // The modes are tried in the order export, outputs, replay, and each refuses those after it.
  // This is why the replay branch need not name the other two: "--replay A --outputs B" has
  // already been refused by the outputs branch.
  if (!o.export_dir.empty()) {
    if (!ExportError(o, error).empty()) return std::nullopt;
    o.mode = Options::Mode::kExport;
    return o;
  }
  if (!o.outputs.empty()) {
    if (!o.ports.empty() || !o.suites.empty() || !o.replay.empty() || o.tolerance) {
      error = "--outputs takes no ports, no suites, no --replay and no --tolerance";
      return std::nullopt;
    }
    o.mode = Options::Mode::kOutputs;
    // Leaves without asking for a report, which is optional here and for a replay; a run on ports
    // is the mode that requires one.
    return o;
  }
  if (!o.replay.empty()) {
    if (!o.ports.empty() || !o.suites.empty()) {
      error = "--replay takes no ports and no suites";
      return std::nullopt;
    }
    // Whether --report names the replayed folder itself is not settled here; RunReplay asks
    // ReportFolderFree before it judges anything.
    o.mode = Options::Mode::kReplay;
    return o;
  }
  // What remains is a run on ports, which needs all three. The first one missing is named, so an
  // empty command line is answered with "no --port given".
  if (o.ports.empty())
    error = "no --port given";
  else if (o.suites.empty())
    error = "no SUITE given";
  else if (o.report.empty())
    error = "no --report DIR given";
  if (!error.empty()) return std::nullopt;
  return o;
}

}  // namespace brunsvoll::sweep
