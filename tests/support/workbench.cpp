/*
 * Starts the application for each GUI test and takes it down again, with helpers that press
 * buttons and read the log.
 */
#include "workbench.h"

#include <QAbstractButton>
#include <QApplication>

#include "app/startup.h"

namespace brunsvoll::testing {

Workbench::Workbench(FileLayer& files)
    : app(std::make_unique<Application>(dialogs, files, &observer)),
      port_wait(std::make_unique<EventLoopPortWait>(*app)) {
  StartUp(*app);
  QApplication::processEvents();
}

Workbench::~Workbench() {
  // Runs before the members are destroyed, so the window goes while the application, dialogs and
  // observer still live.
  delete Form1;
  Form1 = nullptr;
}

void Workbench::Press(QAbstractButton* button) {
  // A null button fails the test but returns only from this helper.
  ASSERT_NE(button, nullptr);
  button->click();
}

std::vector<std::string> Workbench::LogLines() {
  std::vector<std::string> lines;
  const int count = form().Log().Count();
  for (int i = 0; i < count; ++i) lines.push_back(form().Log().Line(i));
  return lines;
}

}  // namespace brunsvoll::testing
