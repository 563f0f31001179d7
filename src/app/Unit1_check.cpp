// "Tools": the check of the board's answer against the exact transform of the
// frame last sent, and the tolerance it judges by.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/Unit1.h"
#include "check/board_check.h"
#include "check/check_report.h"
#include "core/application.h"
#include "core/numtext.h"
#include "core/workspace.h"
#include "serial/reception.h"
#include "ui/qtbind.h"

using namespace brunsvoll;

namespace {

// The texts of the tolerance dialog and its refusal.
constexpr char kToleranceCaption[] = "Check tolerance";
constexpr char kTolerancePrompt[] = "Largest |board - exact| that passes, in units of 2^-9:";
constexpr char kToleranceErrorText[] = "Tolerance must not be negative";

}  // namespace

// Each action must exist before OnTrigger ties it to its handler, so the bindings come last. Menu
// order is the order of the addAction calls.
void TForm1::BuildToolsMenu() {
  Tools1 = menuBar()->addMenu(QStringLiteral("Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  Checktheboardsanswer1 = Tools1->addAction(QStringLiteral("Check the board's answer"));
  Checktheboardsanswer1->setObjectName(QStringLiteral("Checktheboardsanswer1"));
  Checktolerance1 = Tools1->addAction(QStringLiteral("Check tolerance..."));
  Checktolerance1->setObjectName(QStringLiteral("Checktolerance1"));
  Runcampaign1 = Tools1->addAction(QStringLiteral("Run campaign..."));
  Runcampaign1->setObjectName(QStringLiteral("Runcampaign1"));
  OnTrigger(app_, Checktheboardsanswer1, this, &TForm1::Checktheboardsanswer1Click);
  OnTrigger(app_, Checktolerance1, this, &TForm1::Checktolerance1Click);
  OnTrigger(app_, Runcampaign1, this, &TForm1::Runcampaign1Click);
}

void TForm1::Checktheboardsanswer1Click(QObject*) {
  // The buffers are cut to sent_len and answer_len, so bytes past those counts never enter the
  // comparison. Until a tolerance has been entered, nullopt goes in and the check falls back on
  // its own rule, even though check_tolerance already holds a number.
  const BoardCheck check = CheckBoardAnswer(
      std::span(workspace::sent_copy.data(), static_cast<std::size_t>(workspace::sent_len)),
      std::span(workspace::answer_buf.data(), static_cast<std::size_t>(workspace::answer_len)),
      workspace::check_tolerance_fixed ? std::optional(workspace::check_tolerance) : std::nullopt);
  for (const std::string& line : CheckListing(check)) log_->Append(line);
  if (workspace::answer_overruns > 0) log_->Append(LostInputCheckLine(workspace::answer_overruns));
  SetStatus(CheckStatusText(check));
  // The observer is optional and may be null. It gets the verdict in every case, but the diagnosis
  // only when a check took place.
  if (auto* observer = app_.observer()) {
    observer->Verdict(check.pass, CheckVerdictText(check));
    if (check.checked) observer->Diagnosis(BitExactText(check.diagnosis), CheckFaultLine(check));
  }
}

void TForm1::Checktolerance1Click(QObject*) {
  // The dialog starts with the current tolerance as its text; cancelling it leaves both the value
  // and the flag alone.
  const std::optional<std::string> entered =
      app_.EnterText(kToleranceCaption, kTolerancePrompt, IntToStr(workspace::check_tolerance));
  if (!entered) return;
  // A text the parser refuses throws here, before anything changes.
  const std::int32_t tolerance = StrToInt(*entered);
  // Zero is accepted. An entry counts steps of 2^-9, so 3 lets a difference of 3/512, about
  // 0.0059, pass.
  if (tolerance < 0) {
    ErrorMessage(kToleranceErrorText);
    return;
  }
  // The value and its flag are set together, because the check and the campaign ignore the value
  // while the flag is false. Accepting the offered number unchanged therefore still replaces the
  // default rule with that fixed number.
  workspace::check_tolerance = tolerance;
  workspace::check_tolerance_fixed = true;
  SetStatus(ToleranceSetText(tolerance));
}
