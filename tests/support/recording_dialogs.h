// Dialogs for tests: each call is recorded; questions and file dialogs take
// queued answers (none left: No, and cancelled).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/dialogs.h"

namespace brunsvoll::testing {

struct DialogCall {
  std::string kind;  // "message", "confirm", "open", "error", "enter", "save", "settings",
                     // "campaign", "progress"
  std::string caption;
  std::string text;
  bool operator==(const DialogCall&) const = default;
};

class RecordingDialogs final : public Dialogs {
 public:
  std::vector<DialogCall> calls;
  std::deque<bool> answers;
  std::deque<std::optional<std::string>> choices;
  std::vector<OpenFileRequest> requests;
  // The secondary text of every message box, in order ("" for a box without
  // one), beside `calls`.
  std::vector<std::string> details;
  // Save dialogs take `choices` as file dialogs do.
  std::vector<SaveFileRequest> save_requests;
  // Port settings dialogs: each takes the oldest answer (nothing: Cancel);
  // with none left it is cancelled. The settings it opened with are kept.
  std::deque<std::optional<LineSettings>> settings_answers;
  std::vector<LineSettings> settings_shown;
  // Runs while a dialog is "open", for tests of what happens meanwhile.
  std::function<void()> while_open;

  void MessageBox(const std::string& caption, const std::string& text) override {
    calls.push_back({"message", caption, text});
    details.emplace_back();
    if (while_open) while_open();
  }
  bool Confirm(const std::string& caption, const std::string& text) override {
    calls.push_back({"confirm", caption, text});
    if (while_open) while_open();
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  std::optional<std::string> OpenFile(const OpenFileRequest& request) override {
    calls.push_back({"open", "", ""});
    requests.push_back(request);
    if (choices.empty()) return std::nullopt;
    auto choice = choices.front();
    choices.pop_front();
    return choice;
  }
  void ErrorBox(const std::string& caption, const std::string& text) override {
    calls.push_back({"error", caption, text});
    if (while_open) while_open();
  }

  // Entry dialogs: the text shown at the start of each, and the queued
  // answers (nothing: the user cancels; none left: cancelled).
  std::vector<std::string> initials;
  std::deque<std::optional<std::string>> entries;
  std::optional<std::string> EnterText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override {
    calls.push_back({"enter", caption, prompt});
    initials.push_back(initial);
    if (while_open) while_open();
    if (entries.empty()) return std::nullopt;
    auto entry = entries.front();
    entries.pop_front();
    return entry;
  }
  void MessageBoxWithDetail(const std::string& caption, const std::string& text,
                            const std::string& detail) override {
    calls.push_back({"message", caption, text});
    details.push_back(detail);
    if (while_open) while_open();
  }
  std::optional<std::string> SaveFile(const SaveFileRequest& request) override {
    calls.push_back({"save", "", ""});
    save_requests.push_back(request);
    if (choices.empty()) return std::nullopt;
    auto choice = choices.front();
    choices.pop_front();
    return choice;
  }
  std::optional<LineSettings> PortSettings(const LineSettings& current) override {
    calls.push_back({"settings", "", ""});
    settings_shown.push_back(current);
    if (while_open) while_open();
    if (settings_answers.empty()) return std::nullopt;
    auto answer = settings_answers.front();
    settings_answers.pop_front();
    return answer;
  }

  // "Run campaign" dialogs: each takes the oldest answer (nothing: Cancel);
  // with none left it is cancelled. The choices it opened with are kept, and
  // the estimates it showed: of their suites, then of each of
  // `suites_typed`, as if typed in turn.
  std::deque<std::optional<CampaignChoice>> campaign_answers;
  std::vector<CampaignChoice> campaigns_shown;
  std::vector<std::vector<std::string>> suites_typed;
  std::vector<std::string> estimates_shown;
  std::optional<CampaignChoice> CampaignSetup(const CampaignChoice& initial,
                                              const CampaignEstimate& estimate) override {
    calls.push_back({"campaign", "", ""});
    campaigns_shown.push_back(initial);
    estimates_shown.push_back(estimate(initial.suites));
    for (const auto& suites : suites_typed) estimates_shown.push_back(estimate(suites));
    if (while_open) while_open();
    if (campaign_answers.empty()) return std::nullopt;
    auto answer = campaign_answers.front();
    campaign_answers.pop_front();
    return answer;
  }
  // Progress dialogs poll until the work has finished; with `cancel_progress`
  // Cancel is pressed at once. The texts they showed are kept.
  bool cancel_progress = false;
  std::vector<std::string> progress_texts;
  bool ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                    const std::function<void()>& cancel) override {
    calls.push_back({"progress", caption, ""});
    if (cancel_progress) cancel();
    for (ProgressState state = poll();; state = poll()) {
      if (progress_texts.empty() || progress_texts.back() != state.text)
        progress_texts.push_back(state.text);
      if (while_open) while_open();
      if (state.finished) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cancel_progress;
  }
};

}  // namespace brunsvoll::testing
