// "Tools > Run campaign...": the regression campaign of brunsvoll-sweep from
// the window. The campaign runs on threads of its own while a progress
// dialog (with Cancel) keeps the window answering; then its results window
// opens. The report is the one brunsvoll-sweep writes.
#include <QAction>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "app/Unit1.h"
#include "app/campaigndialogs.h"
#include "app/campaignwindow.h"
#include "campaign/campaign.h"
#include "campaign/estimate.h"
#include "core/application.h"
#include "core/workspace.h"
#include "history/recorder.h"
#include "ui/names.h"

using namespace brunsvoll;

namespace {

CampaignEnd EndOf(campaign::CampaignStatus status) {
  switch (status) {
    case campaign::CampaignStatus::kPassed:
      return CampaignEnd::kPassed;
    case campaign::CampaignStatus::kFailed:
      return CampaignEnd::kFailed;
    case campaign::CampaignStatus::kNotRun:
      break;
  }
  return CampaignEnd::kNotRun;
}

// The history the choice names, opened and checked (none when it names
// none); false with `error` when it cannot be used.
bool OpenHistory(const CampaignChoice& choice, std::unique_ptr<history::Recorder>& recorder,
                 std::string& error) {
  if (choice.history.empty()) return true;
  recorder = history::Recorder::Open(
      choice.history,
      {choice.label, choice.port, choice.bit_exact, "", "brunsvoll " BRUNSVOLL_VERSION}, error);
  return recorder != nullptr;
}

// What the run is expected to take before its first frame has a result:
// its frames and their time at the line rate.
struct Expected {
  std::size_t frames = 0;
  double seconds = 0;
};

// One campaign on its own thread; what the progress dialog and the results
// window read from it.
class CampaignRun {
 public:
  CampaignRun(campaign::CampaignRequest request, PortLayer& ports, Expected expected,
              campaign::RunRecord* record)
      : expected_(expected), thread_([this, request = std::move(request), &ports, record] {
          const auto outcome = campaign::RunCampaign(
              request, ports,
              [this](const campaign::FrameResult& r) {
                std::lock_guard lock(mutex_);
                // The window makes the listing and the errors again from
                // the bytes; only they and the figures are kept.
                results_.push_back(r);
                results_.back().listing = {};
                results_.back().error_re = {};
                results_.back().error_im = {};
              },
              [this](const campaign::Progress& p) {
                std::lock_guard lock(mutex_);
                progress_ = p;
              },
              &stop_, record);
          std::lock_guard lock(mutex_);
          outcome_ = outcome;
          finished_ = true;
        }) {}
  ~CampaignRun() {
    if (thread_.joinable()) thread_.join();
  }

  // "120 of 300 frames: 118 passed, 2 failed; about 2 min 24 s left": the
  // time left from the pace so far, as brunsvoll-sweep's bar has it, and
  // before the first result the time at the line rate.
  ProgressState Poll() {
    std::lock_guard lock(mutex_);
    const bool started = progress_.done > 0;
    const std::size_t total = started ? progress_.total : expected_.frames;
    std::string text = std::to_string(progress_.done) + " of " + std::to_string(total) +
                       " frames: " + std::to_string(progress_.passed) + " passed, " +
                       std::to_string(progress_.failed) + " failed";
    if (!finished_ && total > 0)
      text.append("; about ")
          .append(started ? campaign::TimeLeftText(progress_)
                          : campaign::DurationText(expected_.seconds))
          .append(" left");
    return {text, progress_.done, total, finished_};
  }
  void Stop() { stop_.store(true); }
  campaign::CampaignOutcome Outcome() {
    thread_.join();
    return outcome_;
  }
  std::vector<campaign::FrameResult> TakeResults() { return std::move(results_); }

 private:
  const Expected expected_;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  campaign::Progress progress_;
  std::vector<campaign::FrameResult> results_;
  campaign::CampaignOutcome outcome_;
  bool finished_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

// The status line after a campaign: its totals, its report and, with a
// history, what changed since the last run.
std::string CampaignSummary(const campaign::CampaignOutcome& out, const std::string& report) {
  return "Campaign " + campaign::TotalsLine(out.totals) + (out.run.stopped ? " (stopped)" : "") +
         "; report in " + report +
         (campaign::NoFrameSent(out.totals) ? std::string("; ") + campaign::kNoFrameSent
                                            : std::string()) +
         (out.since_last.empty() ? std::string() : "; " + out.since_last);
}

}  // namespace

void TForm1::Runcampaign1Click(QObject*) {
  CampaignChoice initial = campaign_choice_;
  initial.port = TextToName(Edit4->text());
  // The dialog's figures at the window's line rate, on its one port; each
  // suite word is read once while the dialog is open.
  campaign::RunEstimate estimate("", line_settings_.baud);
  const std::optional<CampaignChoice> choice = app_.CampaignSetup(
      initial,
      [&estimate](const std::vector<std::string>& suites) { return estimate.Text(suites); });
  if (!choice) return;
  estimate.Text(choice->suites);
  campaign_choice_ = *choice;
  campaign::CampaignRequest request;
  request.suites = choice->suites;
  request.ports = {choice->port};
  // The port this window holds is used as it is, with its settings.
  request.borrowed = {port_.IsOpen() && port_.line().IsSame(choice->port) ? &port_.line()
                                                                          : nullptr};
  request.line = line_settings_;
  request.report = choice->report;
  // The tolerance of "Check tolerance..." once set; until then the check's
  // default rule.
  if (workspace::check_tolerance_fixed) request.tolerance = workspace::check_tolerance;
  request.bit_exact = choice->bit_exact;
  // The history, when one is kept, is checked before anything is sent.
  std::unique_ptr<history::Recorder> recorder;
  if (std::string error; !OpenHistory(*choice, recorder, error)) {
    ErrorMessage("Campaign not run", error);
    return;
  }
  // The campaign reads the window's port itself: the acquisition's taking
  // pauses meanwhile, so that no answer goes into the log instead.
  const bool shares_port = request.borrowed.front() != nullptr;
  if (shares_port) port_.pending().Stop();
  // While the campaign reads the line, nothing else watches it.
  if (shares_port && line_watch_) line_watch_->setEnabled(false);
  CampaignRun run(request, Ports(), {estimate.count().frames, estimate.seconds()}, recorder.get());
  app_.ShowProgress(
      kCampaignCaption, [&run] { return run.Poll(); }, [&run] { run.Stop(); });
  if (shares_port && Timer1->isActive()) port_.pending().Start(port_.line());
  WatchLine();
  const campaign::CampaignOutcome out = run.Outcome();
  if (Observer* observer = app_.observer()) observer->Campaign(EndOf(out.status));
  // A run that could not be recorded in its history has been run and
  // reported all the same: its results are shown after the error.
  const bool ran = out.status != campaign::CampaignStatus::kNotRun || out.run.done > 0;
  if (!ran) {
    ErrorMessage("Campaign not run", out.error);
    return;
  }
  const std::string summary = CampaignSummary(out, choice->report);
  SetStatus(summary);
  auto* window = new CampaignWindow(run.TakeResults(), summary, out.tally, out.run, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  connect(window, &CampaignWindow::SizeChanged, this,
          [this](QSize size) { SetCampaignSize(size); });
  window->Fit(this, campaign_size_);
  window->show();
  if (out.status == campaign::CampaignStatus::kNotRun)
    ErrorMessage("Campaign not recorded", out.error);
}
