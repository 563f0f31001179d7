/*
 * Defines the pointer to the main window, null until set.
 */
#include "app/forms.h"

TForm1* Form1 = nullptr;
