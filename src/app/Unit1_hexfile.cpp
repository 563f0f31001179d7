// The file handlers: both "Open" buttons and File > Open, "Convert to bin",
// and File > Save of the log.
#include <QLineEdit>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/failure_reasons.h"
#include "core/file_messages.h"
#include "core/line_writer.h"
#include "core/numtext.h"
#include "core/workspace.h"
#include "hexfile/convert.h"
#include "ui/names.h"

using namespace brunsvoll;

void TForm1::ChooseFileInto(QLineEdit* edit) {
  const OpenFileRequest request{{{"asm files (*.asm)", "*.asm"}, {"bin files (*.bin)", "*.bin"}},
                                "D:\\temp\\quandor\\MIPS\\src"};
  const std::optional<std::string> chosen = app_.OpenFile(request);
  // Cancelling leaves both the edit field and the working directory as they were.
  if (!chosen) return;
  edit->setText(NameToText(*chosen));
  // The working directory follows the chosen file: the script writer puts
  // its file there.
  app_.files().SetCurrentDirectory(FolderOf(*chosen));
}

void TForm1::Button1Click(QObject*) { ChooseFileInto(Edit1); }

void TForm1::Button8Click(QObject*) { ChooseFileInto(Edit3); }

// File > Open fills the script field, Edit1, never the binary field, Edit3.
void TForm1::Open1Click(QObject*) { ChooseFileInto(Edit1); }

void TForm1::Button2Click(QObject*) {
  // Both names are read from the edit fields at the click, so a typed name works like a chosen
  // one. The conversion also receives tx_buf and tx_len, the transmit buffer shared through the
  // workspace.
  const ConvertResult result =
      ConvertToBin(app_.files(), TextToName(Edit1->text()), TextToName(Edit3->text()),
                   workspace::conversion, workspace::tx_buf, workspace::tx_len);
  switch (result.outcome) {
    case ConvertOutcome::kNoScript:
      ErrorMessage(kNoScriptText);
      return;
    case ConvertOutcome::kOpenFailed:
      ErrorMessage(kFileOpenErrorText, FileFailureDetail(result.error));
      return;
    case ConvertOutcome::kCreateFailed:
      ErrorMessage(kFileCreateErrorText, FileFailureDetail(result.error));
      return;
    // Nothing was kept from the script: the handler ends without a box and leaves the status line
    // unchanged.
    case ConvertOutcome::kNothingKept:
      return;
    case ConvertOutcome::kConverted:
      SetStatus(IntToStr(result.converted) + " bytes converted to binary");
      // A conversion can succeed while writing its file fails. The count is then already in the
      // status line, for example "512 bytes converted to binary", and the error box follows with
      // the reason.
      if (!result.written) ErrorMessage(kFileWriteErrorText, FileFailureDetail(result.error));
      return;
  }
}

void TForm1::Save1Click(QObject*) {
  // The dialog starts in the current working directory, which ChooseFileInto moves to the folder
  // of the last file opened.
  const SaveFileRequest request{{{"Text files (*.txt)", "*.txt"}, {"All files (*)", "*"}},
                                app_.files().CurrentDirectory(),
                                "brunsvoll-log.txt"};
  const std::optional<std::string> chosen = app_.SaveFile(request);
  if (!chosen) return;
  // The log hands its lines to the writer one by one through the visitor, so no joined copy of the
  // text is made here. On success the result holds the number of lines, which the status line
  // reports.
  const Result<std::size_t> saved = SaveLines(
      app_.files(), *chosen, [this](const LineVisitor& visit) { log_->ForEachLine(visit); });
  if (!saved) {
    ErrorMessage(kFileWriteErrorText, FileFailureDetail(saved.error));
    return;
  }
  SetStatus(IntToStr(static_cast<std::int64_t>(saved.value)) + " lines saved to " + *chosen);
}
