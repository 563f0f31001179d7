/*
 * Splits the command line between the program and Qt, answers what needs no window, and filters
 * Qt's diagnostics around the making of QApplication. The parsed options go to AnswerBeforeQt
 * first; what Qt leaves of qt_args goes to UnknownArgument. The two message handlers chain, each
 * passing on what it does not keep or drop to the one installed before it. Qt takes plain
 * functions as handlers, so their state lives in file-level pointers.
 */
#include "app/options.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

namespace brunsvoll {

ProgramOptions ParseProgramOptions(int argc, char** argv) {
  ProgramOptions options;
  for (int i = 0; i < argc; ++i) {
    const ProgramOption* own = nullptr;
    // argv[0] goes to Qt unchecked, since QApplication expects the program's name there.
    // `brunsvoll --defaults -style NAME` sets `defaults` and leaves three arguments for Qt.
    if (i > 0)
      for (const ProgramOption& option : kProgramOptions)
        if (std::strcmp(argv[i], option.name) == 0) own = &option;
    if (own)
      options.*(own->flag) = true;
    else
      options.qt_args.push_back(argv[i]);
  }
  options.qt_argc = static_cast<int>(options.qt_args.size());
  options.qt_args.push_back(nullptr);
  return options;
}

std::optional<int> AnswerBeforeQt(const ProgramOptions& options) {
  if (options.help || options.version) {
    // With both flags set the help wins. The flush makes a failed write show in the stream's state
    // before that is tested.
    std::cout << (options.help ? ProgramHelp() : ProgramVersion()) << std::flush;
    return std::cout ? 0 : 1;  // 1: standard output could not be written
  }
  if (const std::string why = MissingDisplay(options.qt_args); !why.empty()) {
    ReportNoDisplay(why);
    return kNoDisplayStatus;
  }
  return std::nullopt;
}

std::string ProgramHelp() {
  std::string text =
      "Usage: brunsvoll [OPTION]... [QT-OPTION]...\n"
      "\n"
      "Starts the Brunsvoll workbench: its main window and, from it, the graph\n"
      "windows. It needs a display; brunsvoll-batch runs the same windows from a\n"
      "script without one.\n"
      "\n"
      "Options:\n";
  // The longest name, --defaults, has 10 characters, so each help text starts 12 after its name
  // does: --help gets 6 spaces, --version 3.
  std::size_t width = 0;
  for (const ProgramOption& option : kProgramOptions)
    width = std::max(width, std::strlen(option.name));
  for (const ProgramOption& option : kProgramOptions) {
    text.append("  ").append(option.name);
    text.append(width + 2 - std::strlen(option.name), ' ').append(option.help).append("\n");
  }
  text +=
      "\n"
      "The options every Qt program accepts, such as -platform NAME, -style NAME\n"
      "and -display DISPLAY, apply. Any other argument is refused.\n"
      "\n"
      "Exit status:\n"
      "  0  the window was closed, or --help or --version wrote its text.\n"
      "  1  --help or --version could not write its text.\n"
      "  2  there is no display to show the window on, or an argument is neither\n"
      "     an option of the program's nor one of Qt's.\n";
  return text;
}

std::string ProgramVersion() { return std::string("brunsvoll ") + BRUNSVOLL_VERSION + "\n"; }

std::string MissingDisplay(const std::vector<char*>& qt_args) {
  for (std::size_t i = 1; i < qt_args.size() && qt_args[i]; ++i) {
    const std::string_view arg = qt_args[i];
    if (arg == "-platform" || arg == "--platform" || arg == "-display" || arg == "--display")
      return "";
  }
  // The variable is matched by its start, so xcb followed by parameters counts as xcb, and DISPLAY
  // is then needed even in a Wayland session. With offscreen, DISPLAY is not looked at.
  const std::string platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
  // In a Wayland session Qt may take Wayland without an X display: let Qt
  // try, and the DisplayGuard tell its failure.
  const bool x_only = platform.rfind("xcb", 0) == 0 ||
                      (platform.empty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
  if (x_only && qEnvironmentVariableIsEmpty("DISPLAY")) return "DISPLAY is not set";
  return "";
}

void ReportNoDisplay(const std::string& why) {
  const std::string line = "brunsvoll: no display to show the window on (" + why +
                           "); brunsvoll-batch runs scripts without one\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // The fatal path in HoldingHandler leaves by _exit, which flushes no stdio buffer.
  std::fflush(stderr);
}

std::string UnknownArgument(int qt_argc, char** qt_args) {
  if (qt_argc < 2) return "";
  const std::string_view arg = qt_args[1];
  return std::string("brunsvoll: ") +
         (arg.starts_with('-') ? "unknown option " : "unexpected argument ") + std::string(arg) +
         "; 'brunsvoll --help' lists the options\n";
}

namespace {

struct HeldMessage {
  QtMsgType type;
  const char* category;  // a logging category's name lives as long as the program
  QString text;
};

QtMessageHandler previous_handler = nullptr;
// Null except while a DisplayGuard stands; the two pointers serve one guard at a time.
std::vector<HeldMessage>* held = nullptr;

// Qt's own words for a display it cannot open: "could not connect to
// display :N". Everything else passes as usual.
void HoldingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt aborts once a handler returns from a fatal message, so this branch never returns. The
  // display's name comes from the messages held so far, the last match winning: the searched words
  // are 28 characters long, so "could not connect to display :7" yields ":7".
  if (type == QtFatalMsg) {
    QString display;
    for (const HeldMessage& m : *held)
      if (m.text.startsWith(QStringLiteral("could not connect to display")))
        display = m.text.mid(28).trimmed();
    ReportNoDisplay(display.isEmpty()
                        ? std::string("Qt found no usable platform")
                        : std::string("cannot connect to display ").append(display.toStdString()));
    _exit(kNoDisplayStatus);
  }
  const std::string_view category = context.category ? context.category : "";
  if (category.rfind("qt.qpa.", 0) == 0) {
    held->push_back({type, context.category, text});
    return;
  }
  previous_handler(type, context, text);
}

constexpr char kRuntimeFolderNote[] = "QStandardPaths: XDG_RUNTIME_DIR not set";
QtMessageHandler before_dropping = nullptr;

void DroppingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String(kRuntimeFolderNote))) return;
  before_dropping(type, context, text);
}

}  // namespace

void DropRuntimeFolderNote() {
  // A second call must not install again: it would get DroppingHandler back as the earlier
  // handler, which would then call itself without end.
  if (!before_dropping) before_dropping = qInstallMessageHandler(DroppingHandler);
}

DisplayGuard::DisplayGuard() {
  // The list comes first, since HoldingHandler writes to it from the moment it is installed.
  held = new std::vector<HeldMessage>();
  previous_handler = qInstallMessageHandler(HoldingHandler);
}

DisplayGuard::~DisplayGuard() {
  // Taken out before the replay, so that a message raised meanwhile does not grow the list being
  // walked.
  qInstallMessageHandler(previous_handler);
  for (const HeldMessage& m : *held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category);
    previous_handler(m.type, context, m.text);
  }
  delete held;
  held = nullptr;
}

}  // namespace brunsvoll
