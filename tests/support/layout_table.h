// A window's controls against a table of their layout: name (Qt object
// name), kind, caption or text, place, size, parent, enabled and checked.
#pragma once

#include <span>

class QWidget;

namespace brunsvoll::testing {

enum class Kind { kButton, kEdit, kLabel, kCheck, kRadio, kGroup, kMemo, kImage };

inline constexpr int kAuto = -1;  // a label sized to its caption

struct Control {
  const char* name;
  Kind kind;
  const char* text;
  int left, top, width, height;
  const char* parent;  // a control's name, or the table's name for the area itself
  bool enabled = true;
  bool checked = false;
};

// Checks every row against the control of that name below `window`; a
// parent named `area_name` means the widget `area` (the client area).
void ExpectLaidOut(QWidget* window, QWidget* area, const char* area_name,
                   std::span<const Control> controls);

}  // namespace brunsvoll::testing
