// The log view's context menu: the edits a plain text box offers, each with
// its shortcut, enabled as it applies to the view as it stands.
#pragma once

class QMenu;

namespace brunsvoll {

class LogView;

// A new menu on `view` (the caller owns it) whose items act on `view`.
QMenu* LogViewContextMenu(LogView& view);

}  // namespace brunsvoll
