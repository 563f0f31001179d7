// brunsvoll-batch [SCRIPT]: runs the workbench's windows headless on Qt's
// offscreen platform, driven by SCRIPT (or standard input). Standard output
// receives the log's lines; standard error the status lines, dialogs and
// prints. Exit status 0 at the script's end or a confirmed "Exit", 1 there
// when any check of the board's answer or any campaign failed, 2 after a
// script error or a campaign that could not be run.
// `--help` and `--version` print their texts (tools/batch/help.h).
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <iostream>
#include <string_view>

#include "app/Unit1.h"
#include "app/startup.h"
#include "core/application.h"
#include "core/filelayer.h"
#include "tools/batch/batch.h"
#include "tools/batch/help.h"
#include "tools/batchscript/script.h"

namespace {

// Qt's notes that no script can act on, by their start: the runtime folder
// Qt falls back to when XDG_RUNTIME_DIR is not set (a cron job, a container),
// and the offscreen platform's lack of window-size hints and of raising a
// window (a graph window, a tool window, is raised as it is shown), which
// only a window manager would act on. Every other diagnostic of Qt is kept.
constexpr std::string_view kQtNoise[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ",
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
};

void QtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  const std::string text = message.toStdString();
  for (const std::string_view noise : kQtNoise)
    if (text.rfind(noise, 0) == 0) return;
  brunsvoll::batch::ErrorLine("qt: ", text);
}

}  // namespace

int main(int argc, char** argv) {
  brunsvoll::IgnoreFileSizeSignal();
  if (argc > 2) {
    brunsvoll::batch::ErrorLine("batch: ", "usage: brunsvoll-batch [SCRIPT]");
    return 2;
  }
  if (argc == 2) {
    const std::string_view option = argv[1];
    if (option == "--help" || option == "--version") {
      std::cout << (option == "--help" ? brunsvoll::batch::kHelp : brunsvoll::batch::kVersion)
                << std::flush;
      return std::cout ? 0 : 1;  // 1: standard output could not be written
    }
  }
  int fd = STDIN_FILENO;
  if (argc == 2 && std::string(argv[1]) != "-") {
    std::string problem;
    fd = brunsvoll::batchscript::OpenScript(argv[1], problem);
    if (fd < 0) {
      // The line scripts and build flows already know, then why.
      brunsvoll::batch::ErrorLine("batch: ", std::string("cannot read the script ") + argv[1]);
      brunsvoll::batch::ErrorLine("detail: ", problem);
      return 2;
    }
  }
  brunsvoll::batchscript::FdSource source(fd);
  brunsvoll::batchscript::LineReader script(source);

  qInstallMessageHandler(QtMessage);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setApplicationName(QString::fromLatin1(brunsvoll::Application::kTitle));
  int qt_argc = 1;
  QApplication qapp(qt_argc, argv);

  brunsvoll::batch::ScriptDialogs dialogs;
  brunsvoll::batch::StreamObserver observer;
  brunsvoll::Application app(dialogs, brunsvoll::PosixFiles(), &observer);
  brunsvoll::StartUp(app);

  brunsvoll::batch::Driver driver(app, dialogs);
  int status = driver.Run(script);
  // The worst of the script's own status (2 after a script error, which
  // ends it), the checks' (1 when any failed) and the campaigns' (1 when
  // one failed or was stopped, 2 when one could not be run).
  status = std::max(status, observer.Outcome());
  delete Form1;
  if (fd != STDIN_FILENO) close(fd);
  return status;
}
