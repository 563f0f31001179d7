// The 128-point workbench: test-signal generator, FFT/IFFT calculator and
// test-vector script writer.
#include "app/Unit1.h"

void TForm1::Button14Click(QObject*) {}
void TForm1::Button15Click(QObject*) {}
void TForm1::Button16Click(QObject*) {}
