// The graph window (class TForm2, caption "Graphical view").
#pragma once

#include <QWidget>

namespace brunsvoll {
class Application;
}

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // `owner` is the main window: the graph window stays in front of it, has no
  // task-bar entry of its own and goes when it closes.
  TForm2(brunsvoll::Application& app, QWidget* owner);

 private:
  brunsvoll::Application& app_;
};

// The most recently created graph window.
extern TForm2* Form2;
