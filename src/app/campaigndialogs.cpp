/*
 * Puts up two modal dialogs for a campaign: one collects the choices for a run, the other shows
 * its progress until it ends. The suites travel as a list but are edited as one line, joined by
 * blanks on the way in and split by SuiteWords on the way out, both for the live estimate and for
 * the result. The progress dialog does no work itself: a timer polls the caller's state, and
 * cancelling only passes a request on. Both dialogs live on the stack and their handlers capture
 * locals by reference, so nothing here outlasts the call.
 */
#include "app/campaigndialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/names.h"

namespace brunsvoll {

// Splits at blanks only; a tab stays inside its word. Neighbouring, leading and trailing blanks
// give no empty words, and an empty text gives an empty list. With two blanks between a and b, the
// ends found are 1, 2 and 4: the second equals its start and is skipped, leaving the two words.
std::vector<std::string> SuiteWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further blank, find returns npos, which min cuts to the text's size, so the last
    // word ends there and the next start ends the loop.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

namespace {

// The dialog's rows of the history: its file, the run's label and the
// check box "Bit-exact".
struct HistoryRows {
  // Plain pointers, not owned here: the widgets pass to the dialog with its layout and may be read
  // only while it lives.
  QLineEdit* file;
  QLineEdit* label;
  QCheckBox* bit_exact;
};

HistoryRows AddHistoryRows(QFormLayout& form, const CampaignChoice& initial) {
  HistoryRows rows{
      new QLineEdit(NameToText(initial.history)), new QLineEdit(NameToText(initial.label)),
      new QCheckBox(
          QStringLiteral("Bit-exact: an answer that is not the reference's bit for bit fails"))};
  rows.file->setObjectName(QStringLiteral("CampaignHistory"));
  rows.file->setPlaceholderText(QStringLiteral("none: the run is not compared or kept"));
  rows.label->setObjectName(QStringLiteral("CampaignLabel"));
  rows.label->setPlaceholderText(QStringLiteral("the date and time"));
  rows.bit_exact->setObjectName(QStringLiteral("CampaignBitExact"));
  rows.bit_exact->setChecked(initial.bit_exact);
  form.addRow(QStringLiteral("History file:"), rows.file);
  form.addRow(QStringLiteral("Label:"), rows.label);
  form.addRow(QString(), rows.bit_exact);
  return rows;
}

}  // namespace

std::optional<CampaignChoice> ExecCampaignDialog(const CampaignChoice& initial,
                                                 const CampaignEstimate& estimate,
                                                 QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromLatin1(kCampaignCaption));
  auto* form = new QFormLayout;
  std::string suites;
  // SuiteWords undoes this joining, except that a suite whose name holds a blank comes back as
  // two.
  for (const std::string& s : initial.suites) suites += (suites.empty() ? "" : " ") + s;
  auto* suites_edit = new QLineEdit(NameToText(suites));
  suites_edit->setObjectName(QStringLiteral("CampaignSuites"));
  suites_edit->setMinimumWidth(420);
  auto* port_edit = new QLineEdit(NameToText(initial.port));
  port_edit->setObjectName(QStringLiteral("CampaignPort"));
  auto* report_edit = new QLineEdit(NameToText(initial.report));
  report_edit->setObjectName(QStringLiteral("CampaignReport"));
  form->addRow(QStringLiteral("Suites:"), suites_edit);
  form->addRow(QString(), new QLabel(QStringLiteral(
                              "impulses, harmonics, constant, edges, random:N:SEED, a built-in "
                              "frame's name,\na folder of frame files, a frame file or a .suite "
                              "file; one blank apart")));
  // The frames and the run's time, counted again once typing pauses (a
  // folder of frame files is read to count them).
  auto* estimate_label = new QLabel;
  estimate_label->setObjectName(QStringLiteral("CampaignEstimate"));
  estimate_label->setVisible(static_cast<bool>(estimate));
  form->addRow(QString(), estimate_label);
  // Does nothing without an estimate function, so the caller may pass an empty one.
  const auto show_estimate = [&] {
    if (estimate)
      estimate_label->setText(NameToText(estimate(SuiteWords(TextToName(suites_edit->text())))));
  };
  QTimer pause;
  pause.setSingleShot(true);
  pause.setInterval(kEstimatePauseMs);
  QObject::connect(&pause, &QTimer::timeout, &dialog, show_estimate);
  // Each change restarts the single-shot timer, so the estimate runs once, kEstimatePauseMs after
  // the last change, and not at every key.
  QObject::connect(suites_edit, &QLineEdit::textChanged, &dialog, [&] { pause.start(); });
  // The first estimate is made directly, since no change of text has started the timer yet.
  show_estimate();
  form->addRow(QStringLiteral("Port:"), port_edit);
  form->addRow(QStringLiteral("Report folder:"), report_edit);
  const HistoryRows history = AddHistoryRows(*form, initial);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Cancel, Escape and the close box all end here, and the edits are dropped.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The values are given by position, so their order must follow the members of CampaignChoice.
  // The texts are passed on unchecked; an empty suites line gives an empty list.
  return CampaignChoice{SuiteWords(TextToName(suites_edit->text())),
                        TextToName(port_edit->text()),
                        TextToName(report_edit->text()),
                        TextToName(history.file->text()),
                        TextToName(history.label->text()),
                        history.bit_exact->isChecked()};
}

// Returns whether cancelling was asked for, even if the run then reached its end. Both callbacks
// run on the dialog's own thread, so a slow one holds up the window.
bool ExecProgressDialog(const std::string& caption, const std::function<ProgressState()>& poll,
                        const std::function<void()>& cancel, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("CampaignProgress"));
  dialog.setWindowTitle(QString::fromStdString(caption));
  auto* label = new QLabel;
  label->setMinimumWidth(460);
  auto* bar = new QProgressBar;
  auto* button = new QPushButton(QStringLiteral("Cancel"));
  button->setObjectName(QStringLiteral("CampaignCancel"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(bar);
  layout->addWidget(button, 0, Qt::AlignRight);
  bool cancelled = false;
  QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
    // The caller's cancel is called once at most.
    if (cancelled) return;
    cancelled = true;
    button->setEnabled(false);
    cancel();
  });
  const auto update = [&] {
    const ProgressState state = poll();
    label->setText(
        QString::fromStdString(state.text) +
        (cancelled ? QStringLiteral("\nStopping after the frames being run...") : QString()));
    // A range of 0 to 0 would turn the bar into Qt's busy indicator; a total of 0 therefore shows
    // as 0 of 1.
    bar->setMaximum(static_cast<int>(std::max<std::size_t>(state.total, 1)));
    bar->setValue(static_cast<int>(state.done));
    // Only a finished state accepts the dialog, which is what ends the loop below, after a cancel
    // too.
    if (state.finished) dialog.accept();
  };
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &dialog, update);
  timer.start(50);
  // Fills the dialog before it is first shown. A run already finished is accepted here, and the
  // loop is then skipped without showing anything.
  update();
  // Escape makes exec return without acceptance, so the dialog is opened again; once cancelled, a
  // further Escape only reopens it.
  while (dialog.result() != QDialog::Accepted) {
    dialog.exec();
    // Escape or the close box: Cancel, and the dialog stays until the end.
    if (dialog.result() != QDialog::Accepted && !cancelled) button->click();
  }
  return cancelled;
}

}  // namespace brunsvoll
