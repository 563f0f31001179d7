/*
 * Shows each dialog as a modal Qt dialog on top of Form1 and turns the answer back into the
 * program's own types. The dialogs built here live on the stack and run with exec(), so a call
 * returns only once the user has closed the dialog. The plain boxes share ShowBox, while the
 * campaign and progress dialogs are handed on to their Exec functions. Where an optional is
 * returned from a dialog built here, nothing means that the user cancelled. File paths cross
 * through NameToText and TextToName rather than Q, since their bytes need not be UTF-8.
 */
#include "app/qtdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "app/Unit1.h"
#include "app/campaigndialogs.h"
#include "app/portsettingsdialog.h"
#include "ui/names.h"

namespace brunsvoll {
namespace {

// Reads the bytes as UTF-8, and bytes that are not valid UTF-8 come out as replacement characters;
// a file name therefore must not go through here if it is to be turned back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the value of the button that closed the box, which Confirm compares with Yes.
int ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
            QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, Q(caption), Q(text), buttons, Form1);
  return box.exec();
}

}  // namespace

void QtDialogs::MessageBox(const std::string& caption, const std::string& text) {
  ShowBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
}

// Esc or closing the window gives No, since that is the only button with a rejecting role, so just
// an explicit Yes returns true.
bool QtDialogs::Confirm(const std::string& caption, const std::string& text) {
  return ShowBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtDialogs::ErrorBox(const std::string& caption, const std::string& text) {
  ShowBox(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

std::optional<std::string> QtDialogs::OpenFile(const OpenFileRequest& request) {
  QFileDialog dialog(Form1);
  dialog.setFileMode(QFileDialog::ExistingFile);
  QStringList filters;
  for (const auto& filter : request.filters) filters << Q(filter.description);
  dialog.setNameFilters(filters);
  // The test is needed because first() must not be called on an empty list.
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  const QString initial = NameToText(request.initial_folder);
  // A folder that no longer exists, or a path that is really a file, gives way to the working
  // directory.
  dialog.setDirectory(QFileInfo(initial).isDir() ? initial : QDir::currentPath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Made absolute, so that the result still names the same file if the working directory changes
  // later.
  return TextToName(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

std::optional<std::string> QtDialogs::EnterText(const std::string& caption,
                                                const std::string& prompt,
                                                const std::string& initial) {
  QInputDialog dialog(Form1);
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(Q(initial));
  // An empty text accepted with OK is still returned as a value; nothing is returned only when the
  // dialog is not accepted.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TextToName(dialog.textValue());
}

void QtDialogs::MessageBoxWithDetail(const std::string& caption, const std::string& text,
                                     const std::string& detail) {
  // Built here and not through ShowBox, because the informative text has to be set before exec()
  // blocks.
  QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok, Form1);
  // The detail may hold a name's bytes, which need not be UTF-8.
  box.setInformativeText(NameToText(detail));
  box.exec();
}

std::optional<std::string> QtDialogs::SaveFile(const SaveFileRequest& request) {
  QFileDialog dialog(Form1);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user type a name that does not exist yet, where OpenFile insists on an
  // existing file.
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const auto& filter : request.filters) filters << Q(filter.description);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  // The folder is set before the name, so that a suggested name without a path is taken inside it.
  dialog.setDirectory(NameToText(request.folder));
  dialog.selectFile(NameToText(request.suggested_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return TextToName(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

std::optional<LineSettings> QtDialogs::PortSettings(const LineSettings& current) {
  PortSettingsDialog dialog(current, Form1);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The settings are read after exec() has returned, while the dialog object is still alive.
  return dialog.Settings();
}

std::optional<CampaignChoice> QtDialogs::CampaignSetup(const CampaignChoice& initial,
                                                       const CampaignEstimate& estimate) {
  return ExecCampaignDialog(initial, estimate, Form1);
}

bool QtDialogs::ShowProgress(const std::string& caption, const std::function<ProgressState()>& poll,
                             const std::function<void()>& cancel) {
  return ExecProgressDialog(caption, poll, cancel, Form1);
}

}  // namespace brunsvoll
