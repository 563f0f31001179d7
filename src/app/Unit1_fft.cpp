// The 128-point workbench: test-signal generator, FFT/IFFT calculator and
// test-vector script writer.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/failure_reasons.h"
#include "core/file_messages.h"
#include "core/numtext.h"
#include "core/workspace.h"
#include "fft/fft128.h"
#include "fft/generator.h"
#include "fft/script_writer.h"

using namespace brunsvoll;

// "Conversion type": the generator asks whether "IFFT" is selected, the
// calculator and the writer whether "FFT" is; the two buttons are exclusive.
constexpr auto kFft = TransformDirection::kFft;
constexpr auto kIfft = TransformDirection::kIfft;

void TForm1::Button16Click(QObject*) {
  // A text the parser refuses throws here, before anything changes.
  const std::int32_t normalization = StrToInt(Edit11->text().toStdString());
  HarmonicChoice choice;
  // Harmonics count from 1, so element 0 of both arrays is not set here. The box for k goes to
  // index k, for instance CosineBox(64) to cosine[64].
  for (int k = 1; k <= 64; ++k) {
    choice.cosine[static_cast<std::size_t>(k)] = CosineBox(k)->isChecked();
    choice.sine[static_cast<std::size_t>(k)] = SineBox(k)->isChecked();
  }
  choice.constant_level = CheckBox(13)->isChecked();
  // The generator is handed both pairs of workspace arrays along with the direction; Button15Click
  // and Button14Click later work on these same arrays, so what is generated here is their input.
  const GenerateResult result =
      GenerateInput(RadioButton9->isChecked() ? kIfft : kFft, choice, normalization,
                    workspace::ifft_in_r, workspace::ifft_in_i, workspace::fft_r, workspace::fft_i);
  // A refused normalization ends here with the error box: no lines reach the log and the status
  // line keeps its old text.
  if (!result.filled) {
    ErrorMessage(kNormalizationErrorText);
    return;
  }
  for (const std::string& line : result.lines) Log().Append(line);
  SetStatus(kArraysFilledText);
}

void TForm1::Button15Click(QObject*) {
  // Stays 0 when no stage button is checked; with "Stage3" checked it becomes 3. The loop starts
  // at 1 because RadioButton[0] is a null pointer, and kStages128 must not exceed 7, the last
  // index of the array.
  int listed_stage = 0;
  for (int s = 1; s <= kStages128; ++s)
    if (RadioButton[static_cast<std::size_t>(s)]->isChecked()) listed_stage = s;
  const Fft128Result result = Calculate128(
      workspace::fft_r, workspace::fft_i, RadioButton8->isChecked() ? kFft : kIfft, listed_stage,
      CheckBox(12)->isChecked(), workspace::ifft_in_r, workspace::ifft_in_i);
  for (const std::string& line : result.lines) Log().Append(line);
}

void TForm1::Button14Click(QObject*) {
  ScriptChoice choice;
  choice.source = RadioButton8->isChecked() ? kFft : kIfft;
  choice.imaginary_half = CheckBox(2)->isChecked();
  choice.real_half = CheckBox(7)->isChecked();
  choice.eighteen_bit = CheckBox(132)->isChecked();
  // The whole script is built in memory from the current workspace arrays before WriteScript is
  // called, so the file reflects the last generation or calculation, not check boxes changed
  // since.
  const std::string content = TestVectorScript(choice, workspace::fft_r, workspace::fft_i,
                                               workspace::ifft_in_r, workspace::ifft_in_i);
  const Result<ScriptOutcome> written = WriteScript(app_.files(), kScriptFileName, content);
  // Each outcome returns by itself. Only a generated script changes the status line; the two
  // failures show their reason in the error box instead.
  switch (written.value) {
    case ScriptOutcome::kCreateFailed:
      ErrorMessage(kFileCreateErrorText, FileFailureDetail(written.error));
      return;
    case ScriptOutcome::kWriteFailed:
      ErrorMessage(kFileWriteErrorText, FileFailureDetail(written.error));
      return;
    case ScriptOutcome::kGenerated:
      SetStatus(kScriptGeneratedText);
      return;
  }
}
