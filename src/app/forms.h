// The window references of the program: the main window, and the most
// recently created graph window (declared with TForm2 in graph/Unit2.h).
#pragma once

class TForm1;

// Set by start-up; the dialogs are owned by it, and the batch driver finds
// the controls through it.
extern TForm1* Form1;
