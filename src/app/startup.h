// Start-up shared by the desktop program and the batch driver.
#pragma once

#include <QFont>
#include <functional>

class TForm1;

namespace brunsvoll {

class Application;

// Tahoma at 11 pixels: the Tahoma-compatible font that Debian's fonts-wine
// installs, loaded as an application font, else a sans font of that size.
QFont WorkbenchFont();

// With the QApplication in place: reads the user's decimal separator, sets the
// application's font, creates the main window `Form1` and the hidden graph
// window `Form2`, and shows the main window, after `before_show` (when
// given) has had the window.
void StartUp(Application& app, const std::function<void(TForm1&)>& before_show = {});

}  // namespace brunsvoll
