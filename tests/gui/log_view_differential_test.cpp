// The log's view against Qt's own plain text box: the same random keys and
// mouse clicks go to a LogView and to a QPlainTextEdit of the same size and
// font, and after every step the two must hold the same text, the same
// cursor and the same selection (and put the same text on the clipboard).
// docs/design-choices.md lists the differences the log chooses; the sequences here
// keep away from them.
//
// BRUNSVOLL_LOG_DIFF_SEED sets the first seed and BRUNSVOLL_LOG_DIFF_STEPS
// the number of steps, for longer runs than the default one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/utf8.h"
#include "ui/logview.h"
#include "ui/row_pieces.h"

namespace brunsvoll::testing {
namespace {

unsigned long Setting(const char* name, unsigned long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

// A text position as both boxes can name it: block and UTF-16 column.
struct Place {
  int block = 0;
  int column = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

std::string Show(const QString& text) {
  std::string out;
  for (const char c : text.toStdString()) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// One step of the user's: a key, or a click, double click or drag.
struct Step {
  enum Kind { kKey, kClick, kDoubleClick, kTripleClick, kDrag } kind = kKey;
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;       // what the key types
  QString clipboard;  // put on the clipboard first, when not empty
  bool all = false;   // the key again until there is nothing more to undo or redo
  QPoint from, to;    // where the mouse presses and releases

  std::string Describe() const {
    std::ostringstream out;
    switch (kind) {
      case kKey:
        out << "key " << QKeySequence(key | int(modifiers)).toString().toStdString();
        if (!text.isEmpty()) out << " typing \"" << Show(text) << '"';
        if (!clipboard.isEmpty()) out << " with \"" << Show(clipboard) << "\" on the clipboard";
        if (all) out << " until there is nothing more to take back or bring back, then Ctrl+Home";
        break;
      case kClick:
        out << (modifiers & Qt::ShiftModifier ? "shift-click" : "click");
        break;
      case kDoubleClick:
        out << "double click";
        break;
      case kTripleClick:
        out << "triple click";
        break;
      case kDrag:
        out << "drag to " << to.x() << ',' << to.y() << " from";
        break;
    }
    if (kind != kKey) out << " at " << from.x() << ',' << from.y();
    return out.str();
  }
};

class Boxes {
 public:
  Boxes() {
    for (QAbstractScrollArea* box :
         {static_cast<QAbstractScrollArea*>(&log_), static_cast<QAbstractScrollArea*>(&box_)}) {
      box->setFont(QApplication::font());
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->resize(600, 640);
      box->show();
    }
    QApplication::processEvents();
  }

  void SetText(const QString& text) {
    log_.setPlainText(text);
    box_.setPlainText(text);
    box_.moveCursor(QTextCursor::Start);
  }
  // Both cursors to byte `column` of the first line (a character's start).
  void PlaceCursor(std::size_t column) {
    log_.setCursorPosition({0, column});
    QTextCursor at(box_.document());
    at.setPosition(static_cast<int>(Utf16Column(log_.store().Block(0), column)));
    box_.setTextCursor(at);
  }

  // Whether the mouse may go to both: the whole text on screen in each, so
  // that a point names the same place in both.
  bool HasSelection() const { return log_.hasSelection(); }

  bool AllOnScreen() const {
    return box_.verticalScrollBar()->maximum() == 0 && log_.firstVisibleBlock() == 0;
  }

  // A point on the character at a random place of the text, or beside it.
  QPoint PointAt(std::mt19937& random) const {
    QTextCursor at(box_.document());
    const int end = box_.document()->characterCount() - 1;
    at.setPosition(std::uniform_int_distribution<int>(0, end)(random));
    const QRect rect = box_.cursorRect(at);
    const int dx = std::uniform_int_distribution<int>(-2, 6)(random);
    return QPoint(rect.x() + dx, rect.center().y());
  }

  // Does `step` to both; returns a description of how they then differ, or
  // nothing.
  std::string Do(const Step& step) {
    // Each box finds the same clipboard, and leaves on it what it copies.
    const QString clipboard =
        step.clipboard.isEmpty() ? QStringLiteral("(not copied)") : step.clipboard;
    QGuiApplication::clipboard()->setText(clipboard);
    DoTo(log_, step);
    const QString log_clip = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText(clipboard);
    DoTo(box_, step);
    const QString box_clip = QGuiApplication::clipboard()->text();
    std::ostringstream out;
    const QString log_text = log_.toPlainText(), box_text = box_.toPlainText();
    if (log_text != box_text) {
      out << "text: log \"" << Show(log_text) << "\", plain text box \"" << Show(box_text) << '"';
      return out.str();
    }
    const Place log_cursor = LogPlace(log_.cursorPosition());
    const Place box_cursor = BoxPlace(box_.textCursor().position());
    const Place log_anchor = LogPlace(log_.anchorPosition());
    const Place box_anchor = BoxPlace(box_.textCursor().anchor());
    if (log_cursor != box_cursor || log_anchor != box_anchor) {
      out << "cursor (block, column) / anchor: log (" << log_cursor.block << ", "
          << log_cursor.column << ") / (" << log_anchor.block << ", " << log_anchor.column
          << "), plain text box (" << box_cursor.block << ", " << box_cursor.column << ") / ("
          << box_anchor.block << ", " << box_anchor.column << ") in \"" << Show(log_text) << '"';
      return out.str();
    }
    if (log_clip != box_clip)
      out << "clipboard: log \"" << Show(log_clip) << "\", plain text box \"" << Show(box_clip)
          << '"';
    return out.str();
  }

 private:
  static void DoTo(QAbstractScrollArea& box, const Step& step) {
    QWidget* target = step.kind == Step::kKey ? static_cast<QWidget*>(&box) : box.viewport();
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons,
                    step.modifiers);
      QApplication::sendEvent(target, &e);
    };
    switch (step.kind) {
      case Step::kKey:
        // With `all`, the key again while there is something to take.
        for (int presses = 0; presses == 0 || (step.all && CanStill(box, step) && presses < 1000);
             ++presses) {
          QKeyEvent press(QEvent::KeyPress, step.key, step.modifiers, step.text);
          QApplication::sendEvent(target, &press);
          QKeyEvent release(QEvent::KeyRelease, step.key, step.modifiers, step.text);
          QApplication::sendEvent(target, &release);
        }
        if (step.all) {
          // Where the cursor ends depends on how the edits were grouped into
          // steps: both go to the start.
          QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
          QApplication::sendEvent(target, &home);
        }
        break;
      case Step::kDoubleClick:
      case Step::kTripleClick:
        mouse(QEvent::MouseButtonPress, step.from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, step.from, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, step.from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, step.from, Qt::LeftButton, Qt::NoButton);
        if (step.kind == Step::kDoubleClick) break;
        mouse(QEvent::MouseButtonPress, step.from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, step.from, Qt::LeftButton, Qt::NoButton);
        break;
      case Step::kClick:
      case Step::kDrag:
        mouse(QEvent::MouseButtonPress, step.from, Qt::LeftButton, Qt::LeftButton);
        if (step.kind == Step::kDrag)
          mouse(QEvent::MouseMove, step.to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, step.to, Qt::LeftButton, Qt::NoButton);
        break;
    }
  }

  // Whether `box` has a step left to undo (Ctrl+Z) or redo (Ctrl+Shift+Z,
  // Ctrl+Y).
  static bool CanStill(QAbstractScrollArea& box, const Step& step) {
    const bool undo = step.key == Qt::Key_Z && !(step.modifiers & Qt::ShiftModifier);
    if (auto* log = dynamic_cast<LogView*>(&box))
      return undo ? log->store().CanUndo() : log->store().CanRedo();
    const QTextDocument* text = static_cast<QPlainTextEdit&>(box).document();
    return undo ? text->isUndoAvailable() : text->isRedoAvailable();
  }

  Place LogPlace(TextPos pos) const {
    return {static_cast<int>(pos.line),
            static_cast<int>(Utf16Column(log_.store().Block(pos.line), pos.column))};
  }
  Place BoxPlace(int position) const {
    const QTextBlock block = box_.document()->findBlock(position);
    return {block.blockNumber(), position - block.position()};
  }

  LogView log_;
  QPlainTextEdit box_;
};

// The pieces random texts are made of: words, blanks, punctuation, letters
// beyond ASCII and beyond the 16-bit plane.
const char* const kPieces[] = {"alpha",
                               "be",
                               "x1",
                               "foo_bar",
                               "a.b",
                               "r\xC3\xA9sum\xC3\xA9",
                               "\xE2\x82\xAC"
                               "5",
                               "\xF0\x9D\x84\x9E",
                               " ",
                               " ",
                               "  ",
                               ",",
                               "-",
                               "(",
                               ")",
                               "\t"};

QString RandomText(std::mt19937& random, int pieces, bool breaks, bool cr) {
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  for (int i = 0; i < pieces; ++i) {
    if (breaks && percent(random) < 12) {
      const int kind = cr ? percent(random) % 3 : 0;
      text += kind == 0 ? "\n" : kind == 1 ? "\r\n" : "\r";
    } else {
      text += kPieces[piece(random)];
    }
  }
  return QString::fromStdString(text);
}

// A key with its modifiers and what it types.
struct Key {
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* text = "";
};

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const Key kKeys[] = {
    {Qt::Key_Left, {}},         {Qt::Key_Right, {}},
    {Qt::Key_Up, {}},           {Qt::Key_Down, {}},
    {Qt::Key_Left, kShift},     {Qt::Key_Right, kShift},
    {Qt::Key_Up, kShift},       {Qt::Key_Down, kShift},
    {Qt::Key_Left, kCtrl},      {Qt::Key_Right, kCtrl},
    {Qt::Key_Left, kCtrlShift}, {Qt::Key_Right, kCtrlShift},
    {Qt::Key_Home, {}},         {Qt::Key_End, {}},
    {Qt::Key_Home, kShift},     {Qt::Key_End, kShift},
    {Qt::Key_Home, kCtrl},      {Qt::Key_End, kCtrl},
    {Qt::Key_Home, kCtrlShift}, {Qt::Key_End, kCtrlShift},
    {Qt::Key_Backspace, {}},    {Qt::Key_Delete, {}},
    {Qt::Key_Backspace, kCtrl}, {Qt::Key_Delete, kCtrl},
    {Qt::Key_Return, {}},       {Qt::Key_PageUp, {}},
    {Qt::Key_PageDown, {}},     {Qt::Key_PageDown, kShift},
    {Qt::Key_A, kCtrl},         {Qt::Key_C, kCtrl},
    {Qt::Key_X, kCtrl},         {Qt::Key_V, kCtrl},
    {Qt::Key_Tab, {}, "\t"},    {Qt::Key_A, {}, "a"},
    {Qt::Key_B, {}, "b"},       {Qt::Key_Space, {}, " "},
    {Qt::Key_Comma, {}, ","},   {Qt::Key_unknown, {}, "\xC3\xA9"},
};

// Steps at random. A box takes a click near its last double click for a
// third click as long as its timer runs, and no timer runs here: so every
// click keeps away from the last double click but the one a triple click
// is made of. After a double or triple click no drag and no shift-click
// comes: a plain text box then extends the selection by words or lines
// (until a click far away, or for good after a triple click), the log by
// characters. No drag starts in a selection either: a plain text box drags
// the selected text away, the log selects anew.
class Steps {
 public:
  Step Next(std::mt19937& random, const Boxes& boxes) {
    std::uniform_int_distribution<int> percent(0, 99);
    Step step;
    int kind = percent(random);
    step.from = step.to = boxes.PointAt(random);
    const bool near = double_click_ && (step.from - *double_click_).manhattanLength() <= 20;
    if (kind >= 20 || !boxes.AllOnScreen() || near) return KeyStep(random, kind);
    if (word_click_ && (kind < 3 || kind >= 16)) kind = 5;  // a plain click instead
    if (kind < 10) {
      step.kind = Step::kClick;
      if (kind < 3) step.modifiers = Qt::ShiftModifier;
    } else if (kind < 16) {
      step.kind = kind < 14 ? Step::kDoubleClick : Step::kTripleClick;
      word_click_ = true;
      double_click_ = step.from;
    } else if (!boxes.HasSelection()) {  // a plain text box drags a selection away
      step.kind = Step::kDrag;
      step.to = boxes.PointAt(random);
    }
    return step;
  }

 private:
  static Step KeyStep(std::mt19937& random, int kind) {
    std::uniform_int_distribution<int> percent(0, 99);
    Step step;
    if (kind < 24) {  // all undone or redone: the two keep their steps apart differently
      const int redo = percent(random) % 3;
      step.key = redo == 2 ? Qt::Key_Y : Qt::Key_Z;
      step.modifiers = redo == 1 ? kCtrlShift : kCtrl;
      step.all = true;
      return step;
    }
    if (kind < 30) {  // a paste of a text with line breaks of every kind
      step.key = Qt::Key_V;
      step.modifiers = Qt::ControlModifier;
      step.clipboard = RandomText(random, 1 + percent(random) % 8, true, true);
      if (step.clipboard.isEmpty()) step.clipboard = QStringLiteral("\r\n");
      return step;
    }
    const Key& key =
        kKeys[std::uniform_int_distribution<std::size_t>(0, std::size(kKeys) - 1)(random)];
    step.key = key.key;
    step.modifiers = key.modifiers;
    step.text = QString::fromUtf8(key.text);
    return step;
  }

  bool word_click_ = false;  // a double or triple click came
  std::optional<QPoint> double_click_;
};

TEST(LogViewAgainstPlainTextBox, TheSameKeysAndClicksGiveTheSameTextCursorAndSelection) {
  const unsigned long seed = Setting("BRUNSVOLL_LOG_DIFF_SEED", 1);
  const unsigned long steps = Setting("BRUNSVOLL_LOG_DIFF_STEPS", 10000);
  constexpr unsigned long kStepsPerText = 150;
  for (unsigned long run = 0; run * kStepsPerText < steps; ++run) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed + run));
    Boxes boxes;  // new ones: a box keeps a double click's place for a third
    const QString start = RandomText(random, 4 + static_cast<int>(random() % 40), true, false);
    boxes.SetText(start);
    std::vector<std::string> done;
    Steps next;
    for (unsigned long i = 0; i < kStepsPerText && run * kStepsPerText + i < steps; ++i) {
      const Step step = next.Next(random, boxes);
      done.push_back(step.Describe());
      const std::string difference = boxes.Do(step);
      if (difference.empty()) continue;
      std::ostringstream steps_done;
      for (std::size_t k = done.size() > 12 ? done.size() - 12 : 0; k < done.size(); ++k)
        steps_done << "\n  " << k << ": " << done[k];
      FAIL() << "seed " << seed + run << ", step " << i << ", from \"" << Show(start)
             << "\": " << difference << "\nthe last steps:" << steps_done.str();
    }
  }
}

// A line of some 20 KiB, laid out by the log in pieces of 4 KiB: words,
// blanks and letters beyond ASCII, with a run of 6000 letters without a
// blank that spans a piece's end. From a piece's end, moves by characters
// and words (with Shift too), deleting, typing, copy, cut and paste give
// what the plain text box gives, and so does undoing them all. The keys
// that move by rows are left out, as a long line's rows break where its
// pieces end.
TEST(LogViewAgainstPlainTextBox, ALineOfManyPiecesMovesAndEditsAsInThePlainTextBox) {
  const Key keys[] = {
      {Qt::Key_Left, {}},         {Qt::Key_Right, {}},         {Qt::Key_Left, kShift},
      {Qt::Key_Right, kShift},    {Qt::Key_Left, kCtrl},       {Qt::Key_Right, kCtrl},
      {Qt::Key_Left, kCtrlShift}, {Qt::Key_Right, kCtrlShift}, {Qt::Key_Backspace, {}},
      {Qt::Key_Delete, {}},       {Qt::Key_Backspace, kCtrl},  {Qt::Key_Delete, kCtrl},
      {Qt::Key_C, kCtrl},         {Qt::Key_X, kCtrl},          {Qt::Key_V, kCtrl},
      {Qt::Key_A, {}, "a"},       {Qt::Key_Space, {}, " "},    {Qt::Key_unknown, {}, "\xC3\xA9"},
  };
  for (unsigned long run = 0; run < 6; ++run) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(100 + run));
    Boxes boxes;
    const QString start = RandomText(random, 300, false, false) + QString(6000, QLatin1Char('x')) +
                          RandomText(random, 3000, false, false);
    boxes.SetText(start);
    const std::string bytes = start.toStdString();
    ASSERT_GE(RowPieces::Count(bytes), 3u);
    boxes.PlaceCursor(RowPieces::Start(bytes, 1 + run % (RowPieces::Count(bytes) - 1)));
    std::vector<std::string> done;
    for (int i = 0; i < 80; ++i) {
      Step step;
      if (i == 79) {
        step.key = Qt::Key_Z;
        step.modifiers = kCtrl;
        step.all = true;
      } else {
        const Key& key = keys[random() % std::size(keys)];
        step.key = key.key;
        step.modifiers = key.modifiers;
        step.text = QString::fromUtf8(key.text);
      }
      done.push_back(step.Describe());
      const std::string difference = boxes.Do(step);
      if (difference.empty()) continue;
      std::ostringstream steps_done;
      for (std::size_t k = done.size() > 12 ? done.size() - 12 : 0; k < done.size(); ++k)
        steps_done << "\n  " << k << ": " << done[k];
      FAIL() << "run " << run << ", step " << i << ": " << difference.substr(0, 2000)
             << "\nthe last steps:" << steps_done.str();
    }
  }
}

}  // namespace
}  // namespace brunsvoll::testing
