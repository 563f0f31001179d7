// The application object: the one place where handlers run, where an error
// that escapes a handler becomes the standard error box, and through which
// every dialog is shown. It is plain C++; the windows bind their controls'
// signals to Run().
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/filelayer.h"
#include "core/observer.h"

namespace brunsvoll {

class Application final : public Dialogs {
 public:
  // The title shown as the standard error box's caption, whichever executable
  // runs the windows.
  static constexpr const char* kTitle = "brunsvoll";

  Application(Dialogs& dialogs, FileLayer& files, Observer* observer = nullptr);

  // Runs a handler to completion. Handlers never overlap: one that is started
  // while another runs (a timer tick during a modal dialog, a press while
  // the port is waited on) waits until the running one has returned; a
  // handler already waiting is not queued twice. An exception that leaves
  // the handler ends it there and is shown in the standard error box; what
  // the handler did before it stays done.
  void Run(const void* key, std::function<void()> handler);

  // Called before every dialog and after every handler: the log pushes the
  // lines a handler appended into its widget at these points.
  void AddFlush(std::function<void()> flush);
  void Flush();

  void Terminate();
  bool Terminated() const { return terminated_; }
  // Whether a handler is running (or an error box of one is open): what is
  // started now waits its turn.
  bool Busy() const { return busy_; }
  void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }

  FileLayer& files() { return files_; }
  Observer* observer() { return observer_; }

  // Dialogs, each shown after a flush of the log.
  void MessageBox(const std::string& caption, const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;
  std::optional<std::string> EnterText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;
  void MessageBoxWithDetail(const std::string& caption, const std::string& text,
                            const std::string& detail) override;
  std::optional<std::string> SaveFile(const SaveFileRequest& request) override;
  std::optional<LineSettings> PortSettings(const LineSettings& current) override;
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice& initial,
                                              const CampaignEstimate& estimate) override;
  bool ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                    const std::function<void()>& cancel) override;

 private:
  void RunOne(const std::function<void()>& handler);

  Dialogs& dialogs_;
  FileLayer& files_;
  Observer* observer_;
  bool busy_ = false;
  bool terminated_ = false;
  std::deque<std::pair<const void*, std::function<void()>>> waiting_;
  std::vector<std::function<void()>> flushes_;
  std::function<void()> quit_;
};

}  // namespace brunsvoll
