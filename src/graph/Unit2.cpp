#include "graph/Unit2.h"

#include "app/application.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(brunsvoll::Application& app, QWidget* owner)
    : QWidget(owner, Qt::Window), app_(app) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Graphical view"));
  resize(1339, 477);
  move(10, 100);
}
