// The calculators: twiddle table, integer butterfly, 8-point walk-through.
#include <QLineEdit>

#include "app/Unit1.h"
#include "core/numtext.h"
#include "fft/butterfly.h"
#include "fft/eight_point.h"
#include "fft/twiddle_table.h"

using namespace brunsvoll;

void TForm1::Button11Click(QObject*) {
  for (const std::string& line : TwiddleTableLines()) Log().Append(line);
}

void TForm1::Button13Click(QObject*) {
  // Each entry is a hex number: "$" + its text through the integer entry
  // parser, read anew at every use. A conversion error escapes to the
  // standard error box; the lines appended before it stay in the log.
  // ButterflyOperand order: re1, im1, re2, im2, twr, twi.
  QLineEdit* const entries[] = {Edit5, Edit6, Edit7, Edit8, Edit9, Edit10};
  const auto read = [&entries](ButterflyOperand operand) {
    std::string text = "$";
    text += entries[static_cast<int>(operand)]->text().toStdString();
    return StrToInt(text);
  };
  ButterflyListing(read, [this](const std::string& line) { Log().Append(line); });
}

void TForm1::Button17Click(QObject*) {
  for (const std::string& line : EightPointFftLines()) Log().Append(line);
}
