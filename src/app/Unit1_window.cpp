// The main window as a window manager handles it: placed by its frame and
// kept on the screen, its client area scrolling on a screen smaller than the
// layout, and the "Window" menu that brings each graph window to the front.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "app/Unit1.h"
#include "app/screenfit.h"
#include "graph/Unit2.h"

namespace {

// The size of the client area as laid out.
constexpr QSize kClientSize(1387, 657);

}  // namespace

QWidget* TForm1::BuildClientArea() {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("Form1Scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("Form1Client"));
  client_->setFixedSize(kClientSize);
  scroll_->setWidget(client_);
  setCentralWidget(scroll_);
  return client_;
}

QSize TForm1::FittedSize(QSize room) const {
  const int bars = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
  const QSize whole(kClientSize.width(), kClientSize.height() + bars);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  // A cut in one direction brings a scroll bar, which can cut the other.
  bool cut_width = whole.width() > room.width();
  bool cut_height = whole.height() > room.height();
  cut_width = cut_width || (cut_height && whole.width() + bar > room.width());
  cut_height = cut_height || (cut_width && whole.height() + bar > room.height());
  return QSize(whole.width() + (cut_height ? bar : 0), whole.height() + (cut_width ? bar : 0));
}

void TForm1::PlaceFrame(QPoint place) {
  const QRect room = brunsvoll::ScreenRoom(place, kClientSize);
  const QMargins frame = fitted_frame_;
  const QSize inside = room.size().shrunkBy(frame);
  const QSize wanted = FittedSize(inside);
  // Never larger than the layout with the scroll bars it needs here.
  setMaximumSize(wanted);
  const QSize size = wanted.boundedTo(inside);
  resize(size);
  // The window's own position leaves out the frame, which a window manager
  // adds only once the window is shown; a frame position lets it place the
  // frame itself there.
  // The widget's own place is kept the same, so that showing it does not
  // place it anew without the frame.
  const QPoint at = brunsvoll::Within(place, size.grownBy(frame), room);
  move(at);
  if (!windowHandle()) create();
  windowHandle()->setFramePosition(at);
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager has framed the window (or changed its frame): fitted
  // anew with the real frame, where the frame now stands.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (frame == fitted_frame_) return;
  fitted_frame_ = frame;
  PlaceFrame(frameGeometry().topLeft());
}

QPoint TForm1::GraphPlace() const {
  for (auto w = graph_windows_.rbegin(); w != graph_windows_.rend(); ++w)
    if (*w) return (*w)->pos();
  return graph_place_.value_or(QPoint(10, 100));
}

void TForm1::BuildWindowMenu() {
  Window1 = menuBar()->addMenu(QStringLiteral("Window"));
  Window1->setObjectName(QStringLiteral("Window1"));
  connect(Window1, &QMenu::aboutToShow, this, &TForm1::FillWindowMenu);
  FillWindowMenu();
}

void TForm1::FillWindowMenu() {
  Window1->clear();
  // Numbered in the order "Graphical view" opened them.
  for (std::size_t i = 0; i < graph_windows_.size(); ++i) {
    TForm2* w = graph_windows_[i];
    if (!w || !w->isVisible()) continue;
    QAction* item = Window1->addAction(QStringLiteral("Graphical view %1").arg(i + 1));
    item->setObjectName(QStringLiteral("Graphicalview%1").arg(i + 1));
    connect(item, &QAction::triggered, w, [w] {
      w->showNormal();
      w->raise();
      w->activateWindow();
    });
  }
  if (Window1->isEmpty())
    Window1->addAction(QStringLiteral("No graph window open"))->setEnabled(false);
}

void TForm1::PlaceGraphWindow(TForm2* window) {
  // The start place is the graph window's own; a place set is kept on the
  // screen.
  if (!graph_place_) return;
  window->move(brunsvoll::Within(*graph_place_, window->size(),
                                 brunsvoll::ScreenRoom(*graph_place_, kClientSize)));
}
