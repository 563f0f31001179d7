// Acquisition at the faster line rates: a stream delivered as a UART
// delivers it, without waiting for the reader, must be listed whole, each
// tick's bytes in reads of at most 4096 bytes, each read a reception of its
// own with its status line.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "core/workspace.h"
#include "events.h"
#include "paced_line.h"
#include "serial/reception.h"
#include "ui/logview.h"
#include "user_input.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace std::chrono_literals;
using namespace brunsvoll::workspace;

class Acquisition : public Workbench {
 protected:
  void ConnectAt(std::uint32_t baud, const std::string& port) {
    LineSettings line;
    line.baud = baud;
    dialogs.settings_answers.push_back(line);
    form().Portsettings1->trigger();
    form().Edit4->setText(QString::fromStdString(port));
    Press(form().Button4);
    ASSERT_EQ(dialogs.calls.size(), 1u) << "the settings dialog, and no message";
    ASSERT_TRUE(form().Button6->isEnabled());
  }
  std::string Status() { return form().Edit2->text().toStdString(); }
  // The byte counts of the receptions so far, from their status lines
  // ("Zero bytes read" counts none).
  std::vector<std::size_t> Reads() const {
    std::vector<std::size_t> reads;
    for (const std::string& s : observer.statuses)
      if (s.ends_with(" bytes read") && s != "Zero bytes read") reads.push_back(std::stoul(s));
    return reads;
  }
  std::size_t ReadTotal() const {
    std::size_t total = 0;
    for (const std::size_t n : Reads()) total += n;
    return total;
  }
};

TEST_F(Acquisition, AStreamAt115200BaudIsListedWholeInReadsOfAtMost4096Bytes) {
  constexpr double kRate = 11520;  // 115 200 baud, 10 bits a byte
  PacedLine line;
  ConnectAt(115200, line.name());
  const std::size_t before = LogLines().size();
  Press(form().Button6);
  line.Start(Stream(static_cast<std::size_t>(kRate) * 3, 2323), kRate);
  ASSERT_TRUE(RunEventsUntil([&] { return line.Done(); }, 30s));
  const std::string& stream = line.stream();
  // The tick after the stream's end lists what it left.
  RunEventsUntil([&] { return ReadTotal() >= stream.size(); }, 2500ms);
  Press(form().Button7);

  EXPECT_EQ(line.Lost(), 0u) << "bytes the terminal could not take: its queue overran";
  EXPECT_EQ(ReadTotal(), stream.size()) << "every byte delivered is listed by the ticks";
  // The log, parsed back: each read's own listing, in order, each on the
  // stream's grid where the one before it ended.
  std::vector<std::string> expected;
  std::size_t at = 0;
  for (const std::size_t n : Reads()) {
    EXPECT_LE(n, 4096u);
    for (std::string& l :
         DumpLines(std::string_view(stream).substr(std::min(at, stream.size()), n), at % 32))
      expected.push_back(std::move(l));
    at += n;
  }
  const std::vector<std::string> all = LogLines();
  const std::vector<std::string> listed(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
  const auto [differs, _] =
      std::mismatch(listed.begin(), listed.end(), expected.begin(), expected.end());
  EXPECT_TRUE(listed == expected) << "the listing is the stream, each byte once, in order; "
                                  << listed.size() << " lines against " << expected.size()
                                  << ", the first difference at line "
                                  << (differs - listed.begin());
  std::string joined;
  for (const auto& l : listed) joined += l;
  EXPECT_TRUE(HexToBytes(joined) == stream) << "the listed bytes differ from the stream";
}

TEST_F(Acquisition, ReceiveTakesTheBytesTakenAheadFirstAndTheRestOfTheLineAfterThem) {
  Board board;
  ConnectAt(19200, board.name());
  Press(form().Button6);
  const std::string bytes = Stream(5000, 31);
  board.Send(bytes.substr(0, 300));
  // The taking has the first bytes before the press; the rest is still on the
  // line when it comes.
  RunEventsFor(100ms);
  board.Send(bytes.substr(300));
  const std::size_t before = LogLines().size();
  Press(form().Button5);
  EXPECT_EQ(Status(), "4096 bytes read") << "one read of at most 4096 bytes";
  ASSERT_TRUE(RunEventsUntil([&] { return Status() == "904 bytes read"; }, 3s))
      << "the tick lists the rest";
  Press(form().Button7);
  const std::vector<std::string> all = LogLines();
  std::vector<std::string> expected = DumpLines(bytes.substr(0, 4096));
  for (std::string& l : DumpLines(bytes.substr(4096))) expected.push_back(std::move(l));
  EXPECT_TRUE(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                       all.end()) == expected)
      << "the bytes in the order they came";
}

TEST_F(Acquisition, TheWindowAnswersDuringALongListing) {
  Board board;
  ConnectAt(19200, board.name());
  const std::string bytes = Stream(std::size_t{2} << 20, 13);
  Press(form().Button6);
  board.Send(bytes);  // taken as it comes: the next tick lists 512 reads
  // When the tick's first read is shown, the user clicks a check box.
  QCheckBox* box = form().CheckBox(13);
  std::size_t shown_at_click = 0;
  bool clicked = false;
  const auto posting = QObject::connect(form().Edit2, &QLineEdit::textChanged, box, [&] {
    if (clicked) return;
    clicked = true;
    PostClick(box);
  });
  const auto seen = QObject::connect(box, &QCheckBox::toggled, box,
                                     [&] { shown_at_click = observer.statuses.size(); });
  // Generous for a sanitizer build on a loaded machine; it ends when the
  // bytes are in.
  ASSERT_TRUE(RunEventsUntil([&] { return ReadTotal() >= bytes.size(); }, 60s));
  Press(form().Button7);
  QObject::disconnect(posting);
  QObject::disconnect(seen);
  EXPECT_TRUE(box->isChecked());
  EXPECT_GT(shown_at_click, 1u);
  EXPECT_LT(shown_at_click, observer.statuses.size())
      << "the click was handled in the middle of the listing, not after it";
}

TEST_F(Acquisition, TheIntervalIsSetFromTwentyToAThousandMilliseconds) {
  EXPECT_EQ(form().Timer1->interval(), 1000) << "the start value";
  const struct {
    const char* name;
    std::optional<std::string> entry;
    int interval;
    std::vector<DialogCall> after;  // the dialogs after the entry dialog
  } cases[] = {
      {"the shortest", std::string("20"), 20, {}},
      {"cancelled", std::nullopt, 20, {}},
      {"too short", std::string("19"), 20, {{"message", "Error", kIntervalErrorText}}},
      {"hexadecimal", std::string("$64"), 100, {}},
      {"too long", std::string("1001"), 100, {{"message", "Error", kIntervalErrorText}}},
      {"not a number",
       std::string("fast"),
       100,
       {{"error", "brunsvoll", "'fast' is not a valid integer value."}}},
      {"the longest", std::string("1000"), 1000, {}},
  };
  int before = form().Timer1->interval();
  for (const auto& c : cases) {
    dialogs.calls.clear();
    dialogs.initials.clear();
    observer.statuses.clear();
    dialogs.entries = {c.entry};
    form().Acquisitioninterval1->trigger();
    EXPECT_EQ(dialogs.initials, std::vector<std::string>{std::to_string(before)}) << c.name;
    std::vector<DialogCall> want{{"enter", kIntervalCaption, kIntervalPrompt}};
    want.insert(want.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(dialogs.calls, want) << c.name;
    EXPECT_EQ(form().Timer1->interval(), c.interval) << c.name;
    const bool set = c.entry && c.after.empty();
    EXPECT_EQ(observer.statuses, set ? std::vector<std::string>{IntervalSetText(c.interval)}
                                     : std::vector<std::string>{})
        << c.name;
    before = form().Timer1->interval();
  }
  EXPECT_EQ(IntervalSetText(20), "Acquisition interval 20 ms");
}

TEST_F(Acquisition, ARunningAcquisitionTicksAtTheNewInterval) {
  Board board;
  ConnectAt(19200, board.name());
  Press(form().Button6);
  dialogs.entries = {std::string("20")};
  form().Acquisitioninterval1->trigger();
  EXPECT_TRUE(form().Timer1->isActive());
  EXPECT_EQ(form().Timer1->interval(), 20);
  observer.statuses.clear();
  RunEventsFor(400ms);
  Press(form().Button7);
  EXPECT_GE(observer.statuses.size(), 5u) << "many ticks, not one in 400 ms";
}

// The regions a widget's paints cover.
class PaintRecorder final : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRegion> paints;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      paints.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

// At the shortest interval a tick costs what it lists: a tick with nothing
// new leaves the screen as it is (its "Zero bytes read" is already shown, so
// the text is not set again, and what the user selected in it stays), and a
// tick with a line or two paints those rows, not the whole log.
TEST_F(Acquisition, ATickPaintsWhatItListedAndATickWithNothingNewPaintsNothing) {
  Board board;
  ConnectAt(19200, board.name());
  for (int i = 0; i < 200; ++i) form().Log().Append("an earlier line");
  form().Log().Flush();
  dialogs.entries = {std::string("20")};
  form().Acquisitioninterval1->trigger();
  Press(form().Button6);
  ASSERT_TRUE(RunEventsUntil([&] { return Status() == "Zero bytes read"; }, 3s));
  form().Edit2->setSelection(0, 4);
  RunEventsFor(100ms);
  PaintRecorder status(form().Edit2), log(form().Memo1->viewport());
  observer.statuses.clear();
  RunEventsFor(300ms);
  EXPECT_GE(observer.statuses.size(), 5u) << "the ticks ran, each with its status";
  EXPECT_EQ(status.paints.size(), 0u) << "the same status text is not drawn again";
  EXPECT_EQ(form().Edit2->selectedText(), QStringLiteral("Zero")) << "nor set again";
  EXPECT_EQ(log.paints.size(), 0u) << "nothing new, nothing painted";

  board.Send(Stream(40));  // two lines: 32 bytes and 8
  ASSERT_TRUE(RunEventsUntil([&] { return ReadTotal() >= 40; }, 3s));
  RunEventsFor(100ms);
  Press(form().Button7);
  ASSERT_FALSE(log.paints.empty()) << "the new lines are shown";
  const int height = form().Memo1->viewport()->height();
  for (const QRegion& painted : log.paints) {
    int rows = 0;
    for (const QRect& rect : painted) rows += rect.height();
    EXPECT_LT(rows, height / 4) << "a paint of " << rows << " of the log's " << height
                                << " pixel rows, for two lines";
  }
}

// The real ports, except that the driver's count of lost input is the test's
// (a pseudo-terminal keeps none, and cannot overrun).
class OverrunningPorts final : public PortLayer {
 public:
  std::atomic<std::uint64_t> lost{0};
  std::atomic<bool> counts{true};
  std::optional<std::uint64_t> InputLost(int) override {
    if (!counts) return std::nullopt;
    return lost.load();
  }
};

TEST_F(Acquisition, LostInputTheDriverCountsIsSaidInTheStatusLineAndByTheCheck) {
  OverrunningPorts ports;
  WindowPorts use_ports(form(), ports);
  ports.lost = 7;  // counted before the port was connected: not this program's loss
  Board board;
  ConnectAt(19200, board.name());
  tx_len = 16;
  Press(form().Button3);
  ASSERT_EQ(board.Take(16, 1s).size(), 16u);

  board.Send("\x01\x02");
  ports.lost = 10;
  Press(form().Button5);
  EXPECT_EQ(Status(), "2 bytes read; input lost: 3 overruns");
  board.Send("\x03");
  Press(form().Button5);
  EXPECT_EQ(Status(), "1 bytes read") << "nothing lost since";
  ports.lost = 11;
  Press(form().Button6);
  ASSERT_TRUE(
      RunEventsUntil([&] { return Status() == "Zero bytes read; input lost: 1 overruns"; }, 3s))
      << "a tick says it too";
  Press(form().Button7);
  EXPECT_EQ(answer_overruns, 4u);

  form().Checktheboardsanswer1->trigger();
  EXPECT_EQ(LogLines().back(), "input lost while the answer came: 4 overruns");
  Press(form().Button3);
  EXPECT_EQ(answer_overruns, 0u) << "a new transmission starts the answer afresh";
  const std::size_t lines = LogLines().size();
  form().Checktheboardsanswer1->trigger();
  EXPECT_EQ(LogLines().size(), lines) << "no line for an answer that lost nothing";

  ports.counts = false;  // a driver without the counters: nothing is said
  board.Send("\x04");
  Press(form().Button5);
  EXPECT_EQ(Status(), "1 bytes read");
}

}  // namespace
}  // namespace brunsvoll::testing
