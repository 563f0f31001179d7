// brunsvoll-batch: runs the real windows and handlers on Qt's offscreen
// platform, driven by a script of commands, one a line.
#pragma once

#include <QObject>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/application.h"
#include "core/dialogs.h"
#include "core/observer.h"
#include "tools/batchscript/script.h"

namespace brunsvoll::batch {

// Escapes a text for standard error: backslash, line feed, carriage return,
// tab and NUL become \\, \n, \r, \t and \0.
std::string Escape(std::string_view text);

// Writes one line to standard error and flushes it.
void ErrorLine(std::string_view prefix, std::string_view text);

// Answers the program's dialogs from queues that the script fills, and
// reports every dialog on standard error.
class ScriptDialogs final : public Dialogs {
 public:
  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  void QueueChoice(std::optional<std::string> path) { choices_.push_back(std::move(path)); }
  // An answer of a later "Port settings" dialog: OK with these KEY=VALUE
  // words applied over the settings the dialog opens with, or (nothing)
  // Cancel.
  void QueueSettings(std::optional<std::string> words) { settings_.push_back(std::move(words)); }

  void MessageBox(const std::string& caption, const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;
  void MessageBoxWithDetail(const std::string& caption, const std::string& text,
                            const std::string& detail) override;
  std::optional<std::string> SaveFile(const SaveFileRequest& request) override;
  std::optional<LineSettings> PortSettings(const LineSettings& current) override;

  // An answer of a later "Run campaign" dialog: OK with these words
  // (port=PORT, report=DIR, then the suites) over the choices it opens with,
  // or (nothing) Cancel.
  void QueueCampaign(std::optional<std::string> words) { campaigns_.push_back(std::move(words)); }
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice& initial,
                                              const CampaignEstimate& estimate) override;
  // A Cancel of the next progress dialog, pressed as soon as it opens.
  void QueueProgressCancel() { progress_cancels_++; }
  bool ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                    const std::function<void()>& cancel) override;

  // Entry dialogs take the oldest queued text; with none left they are
  // cancelled.
  void QueueEntry(std::string text) { entries_.push_back(std::move(text)); }
  std::optional<std::string> EnterText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;

 private:
  std::optional<std::string> TakeChoice();

  std::deque<bool> answers_;
  std::deque<std::optional<std::string>> choices_;
  std::deque<std::string> entries_;
  std::deque<std::optional<std::string>> settings_;
  std::deque<std::optional<std::string>> campaigns_;
  int progress_cancels_ = 0;
};

// Applies the words of `campaign` (port=PORT, report=DIR, then suites, one
// blank between them) to `choice`; false with `error` for a word that does
// not fit, `choice` then unchanged.
bool ApplyCampaignWords(const std::string& words, CampaignChoice& choice, std::string& error);

// Log lines on standard output, status lines on standard error.
class StreamObserver final : public Observer {
 public:
  void LogLine(std::string_view line) override;
  void Status(std::string_view text) override;
  // "check: PASS ..." / "check: FAIL ..." on standard error.
  void Verdict(bool pass, std::string_view text) override;
  // "check-exact: yes" / "check-exact: no: ..." and "check-fault: ..." after it.
  void Diagnosis(std::string_view exact, std::string_view fault) override;
  // A campaign's end: its status counts towards the exit status.
  void Campaign(CampaignEnd end) override;
  // The exit status the checks and campaigns seen so far give: 0 when all
  // passed (or none ran), 1 when a check or a campaign failed, 2 when a
  // campaign could not be run.
  int Outcome() const { return outcome_; }

 private:
  int outcome_ = 0;
};

// A script error: `batch: line N: REASON`, then `detail: DETAIL` when there
// is one.
class ScriptError {
 public:
  explicit ScriptError(std::string why, std::string more = {})
      : reason(std::move(why)), detail(std::move(more)) {}
  std::string reason;
  std::string detail;
};

// The interpreter of the script's commands: set, check, uncheck, press,
// answer, choose, cancel, enter, settings, campaign, progress, wait, print,
// save and controls.
class Driver {
 public:
  Driver(Application& app, ScriptDialogs& dialogs);

  // Runs the script; returns the exit status (0, or 2 after a script error,
  // which includes a script that cannot be read to its end).
  int Run(batchscript::LineReader& script);

  // The control of a name: NAME in the main window, Form2.NAME in the most
  // recently created graph window, or the windows Form1 and Form2 themselves.
  QObject* Find(const std::string& name) const;
  QObject* FindOrFail(const std::string& name) const;

  Application& app() { return app_; }
  ScriptDialogs& dialogs() { return dialogs_; }

 private:
  void Execute(const std::string& command, const std::string& args);
  void Wait(const std::string& args);

  Application& app_;
  ScriptDialogs& dialogs_;
};

}  // namespace brunsvoll::batch
