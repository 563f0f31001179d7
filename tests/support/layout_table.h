// A window's controls against a table of their layout: name (Qt object
// name), kind, caption or text, place, size, parent, enabled and checked.
// The rows have the form the windows are built from (ui/layout.h).
#pragma once

#include <span>

#include "ui/layout.h"

class QWidget;

namespace brunsvoll::testing {

using Kind = ControlKind;
using Control = ControlLayout;
inline constexpr int kAuto = kAutoSize;  // a label sized to its caption

// Checks every row against the control of that name below `window`; a
// parent named `area_name` means the widget `area` (the client area).
void ExpectLaidOut(QWidget* window, QWidget* area, const char* area_name,
                   std::span<const Control> controls);

}  // namespace brunsvoll::testing
