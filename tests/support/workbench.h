// The real windows on Qt's offscreen platform, for GUI tests: the main window
// `Form1` and the hidden `Form2`, started as the program starts them (with
// the event loop running while a handler waits on the port), with recording
// dialogs and an observer of log and status lines.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Unit1.h"
#include "app/portwait.h"
#include "core/application.h"
#include "core/filelayer.h"
#include "recording_dialogs.h"
#include "serial/port.h"

namespace brunsvoll::testing {

class RecordingObserver final : public Observer {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> statuses;
  void LogLine(std::string_view line) override { lines.emplace_back(line); }
  void Status(std::string_view text) override { statuses.emplace_back(text); }
  std::vector<std::string> verdicts;  // each as "PASS ..." or "FAIL ..."
  void Verdict(bool, std::string_view text) override { verdicts.emplace_back(text); }
};

class Workbench : public ::testing::Test {
 protected:
  Workbench() : Workbench(PosixFiles()) {}
  explicit Workbench(FileLayer& files);
  ~Workbench() override;

  TForm1& form() { return *Form1; }
  // Presses a button as a user would (through its signal and the handler
  // binding).
  void Press(QAbstractButton* button);
  // The log's lines, as the widget holds them.
  std::vector<std::string> LogLines();

  RecordingDialogs dialogs;
  RecordingObserver observer;
  std::unique_ptr<Application> app;
  std::unique_ptr<EventLoopPortWait> port_wait;
};

// `ports` as the window's port layer while this lives; at its end the
// window's port, opened through that layer, is closed through it, and the
// process's own layer comes back. Declared right after the test's layer.
class WindowPorts {
 public:
  WindowPorts(TForm1& form, PortLayer& ports) : form_(form) { form.SetPortLayer(ports); }
  ~WindowPorts() {
    form_.Port().Disconnect();
    form_.SetPortLayer(PosixPorts());
  }
  WindowPorts(const WindowPorts&) = delete;
  WindowPorts& operator=(const WindowPorts&) = delete;

 private:
  TForm1& form_;
};

// The workbench over a file layer of the test's own, `Files`.
template <class Files>
class WorkbenchWithFiles : public Workbench {
 protected:
  static Files& TheFiles() {
    static Files files;
    return files;
  }
  WorkbenchWithFiles() : Workbench(TheFiles()) {}
};

}  // namespace brunsvoll::testing
