// The calculators: twiddle table, integer butterfly, 8-point walk-through.
#include "app/Unit1.h"

void TForm1::Button11Click(QObject*) {}
void TForm1::Button13Click(QObject*) {}
void TForm1::Button17Click(QObject*) {}
