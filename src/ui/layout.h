// A window's controls as a table: each row names a control (its Qt object
// name), its kind, caption or text, place and size in its parent, and its
// start state. The windows are built from their tables, and the layout tests
// check the built windows against the same rows, so every number lives once.
#pragma once

namespace brunsvoll {

enum class ControlKind { kButton, kEdit, kLabel, kCheck, kRadio, kGroup, kMemo, kImage };

inline constexpr int kAutoSize = -1;  // a label sized to its caption

struct ControlLayout {
  const char* name;
  ControlKind kind;
  const char* text;
  int left, top, width, height;
  const char* parent;  // a control's name, or the window's client area
  bool enabled = true;
  bool checked = false;
};

}  // namespace brunsvoll
