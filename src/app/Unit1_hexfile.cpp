// "Open" and "Convert to bin".
#include <QLineEdit>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/numtext.h"
#include "app/workspace.h"
#include "hexfile/convert.h"

using namespace brunsvoll;

void TForm1::ChooseFileInto(QLineEdit* edit) {
  const OpenFileRequest request{{{"asm files (*.asm)", "*.asm"}, {"bin files (*.bin)", "*.bin"}},
                                "D:\\temp\\quandor\\MIPS\\src"};
  const std::optional<std::string> chosen = app_.OpenFile(request);
  if (!chosen) return;
  edit->setText(QString::fromStdString(*chosen));
  // The working directory follows the chosen file: the script writer puts
  // its file there.
  app_.files().SetCurrentDirectory(FolderOf(*chosen));
}

void TForm1::Button1Click(QObject*) { ChooseFileInto(Edit1); }

void TForm1::Button8Click(QObject*) { ChooseFileInto(Edit3); }

void TForm1::Button2Click(QObject*) {
  const ConvertResult result =
      ConvertToBin(app_.files(), Edit1->text().toStdString(), Edit3->text().toStdString(),
                   conversion, tx_buf, tx_len);
  switch (result.outcome) {
    case ConvertOutcome::kNoScript:
      ErrorMessage(kNoScriptText);
      return;
    case ConvertOutcome::kOpenFailed:
      ErrorMessage(kFileOpenErrorText);
      return;
    case ConvertOutcome::kCreateFailed:
      ErrorMessage(kFileCreateErrorText);
      return;
    case ConvertOutcome::kNothingKept:
      return;
    case ConvertOutcome::kConverted:
      SetStatus(IntToStr(conversion.conv_len) + " bytes converted to binary");
      if (!result.written) ErrorMessage(kFileWriteErrorText);
      return;
  }
}
