// The Brunsvoll workbench. `brunsvoll --defaults` starts with the start
// values instead of the settings kept from the last run; an argument that is
// neither the program's nor Qt's is refused (src/app/options.h).
#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "app/keptsettings.h"
#include "app/options.h"
#include "app/portwait.h"
#include "app/qtdialogs.h"
#include "app/startup.h"
#include "core/application.h"
#include "core/filelayer.h"

int main(int argc, char** argv) {
  brunsvoll::IgnoreFileSizeSignal();
  brunsvoll::ProgramOptions options = brunsvoll::ParseProgramOptions(argc, argv);
  if (const std::optional<int> status = brunsvoll::AnswerBeforeQt(options)) return *status;
  QApplication::setApplicationName(QString::fromLatin1(brunsvoll::Application::kTitle));
  brunsvoll::DropRuntimeFolderNote();
  std::optional<brunsvoll::DisplayGuard> display_guard(std::in_place);
  QApplication qapp(options.qt_argc, options.qt_args.data());
  display_guard.reset();
  // QApplication has taken Qt's own options out of the arguments.
  if (const std::string unknown =
          brunsvoll::UnknownArgument(options.qt_argc, options.qt_args.data());
      !unknown.empty()) {
    std::fputs(unknown.c_str(), stderr);
    return brunsvoll::kUsageStatus;
  }
  brunsvoll::QtDialogs dialogs;
  brunsvoll::Application app(dialogs, brunsvoll::PosixFiles());
  app.SetQuit([] { QCoreApplication::quit(); });
  // While a handler waits on the port, the windows keep answering.
  brunsvoll::EventLoopPortWait port_wait(app);
  brunsvoll::KeptSettings kept;
  if (!options.defaults) kept = brunsvoll::ReadKeptSettings();
  brunsvoll::StartUp(app, [&](TForm1& form) {
    std::string note = kept.note;
    brunsvoll::RestoreSettings(form, app, kept.settings, note);
    if (!note.empty()) form.SetStatus(note);
  });
  const int status = app.Terminated() ? 0 : QApplication::exec();
  // However the window was closed (its close box, the window manager, Exit),
  // what it held last is kept for the next run.
  if (kept.writable && Form1) brunsvoll::WriteKeptSettings(brunsvoll::CurrentSettings(*Form1, app));
  delete Form1;
  return status;
}
