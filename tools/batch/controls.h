// The batch command `controls`: the names a script can use.
#pragma once

#include <string>

namespace brunsvoll::batch {

class Driver;

// Writes `control: NAME KIND CAPTION` on standard error for every control
// and menu item of the main window and of the graph window created last
// (as Form2.NAME), the windows first. KIND is one word: window, menu,
// menuitem, button, checkbox, radiobutton, edit, label, groupbox, log or
// timer; CAPTION is what the control shows as its caption, and is left out
// where it has none (edit boxes, the log, the timer, a picture).
void ListControls(Driver& driver, const std::string& args);

}  // namespace brunsvoll::batch
