#include "app/startup.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

#include "app/Unit1.h"
#include "core/application.h"
#include "core/filelayer.h"
#include "core/numtext.h"
#include "graph/Unit2.h"

namespace brunsvoll {

QFont WorkbenchFont() {
  static const QFont font = [] {
    const QString file = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    QFont f;
    const int id = QFile::exists(file) ? QFontDatabase::addApplicationFont(file) : -1;
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) {
      f = QFont(families.first());
    } else {
      f = QFont(QStringLiteral("Sans Serif"));
      f.setStyleHint(QFont::SansSerif);
    }
    f.setPixelSize(11);
    return f;
  }();
  return font;
}

void StartUp(Application& app, const std::function<void(TForm1&)>& before_show) {
  // A write past a file-size limit then fails as a write error (reported as
  // "FileWrite error") instead of ending the program with the log unsaved.
  // The programs do this first thing in main; windows started elsewhere (the
  // tests) get it here.
  IgnoreFileSizeSignal();
  SetDecimalSeparator(DecimalSeparatorFromEnvironment());
  QApplication::setFont(WorkbenchFont());
  Form1 = new TForm1(app);
  Form2 = new TForm2(app, Form1);
  if (before_show) before_show(*Form1);
  Form1->show();
}

}  // namespace brunsvoll
