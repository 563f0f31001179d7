// "Tools" -> "Check the board's answer" and "Check tolerance..." through the
// main window, with the test holding the board's end of a pseudo-terminal:
// what "Send binary" transmitted and what "Receive" and the acquisition ticks
// read since is what the check compares.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "board.h"
#include "core/workspace.h"
#include "events.h"
#include "tempdir.h"
#include "tools/board/board.h"
#include "tools/board/fault_play.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using namespace brunsvoll::workspace;
using namespace std::chrono_literals;

// The tolerance dialog as the user meets it.
constexpr char kToleranceCaption[] = "Check tolerance";
// The tests compare this text exactly, so it must match the window's wording. A tolerance of 64 in
// these units is 64/512 = 0.125.
constexpr char kTolerancePrompt[] = "Largest |board - exact| that passes, in units of 2^-9:";

// Appends the word most significant byte first, as shift runs 24, 16, 8, 0 and each cast keeps
// only the low eight bits. 0x8000 therefore goes out as 00 00 80 00.
void PutWord(std::string& bytes, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift);
}

// A frame of `words` under a header that announces `count` words.
std::string Frame(const std::vector<std::uint32_t>& words, std::uint32_t count) {
  // One start byte and two header words make 9 bytes before the data, so a full frame is 9 + 4 x
  // 128 = 521 bytes. The count is written as given and is not compared with words.size().
  std::string bytes = "\x33";
  PutWord(bytes, 0x8000);
  PutWord(bytes, count);
  for (std::uint32_t w : words) PutWord(bytes, w);
  return bytes;
}

// "cos X" + "sin X" at full scale: 512 e^(i 2 pi n / 128), rounded.
std::vector<std::uint32_t> Exponential() {
  std::vector<std::uint32_t> words;
  for (int n = 0; n < 128; ++n) {
    const long double angle = 2 * 3.141592653589793238L * n / 128;
    // Rounding to nearest keeps both parts within -512..512, well inside 16 bits.
    const auto re = static_cast<std::int16_t>(std::lround(512 * std::cos(angle)));
    const auto im = static_cast<std::int16_t>(std::lround(512 * std::sin(angle)));
    // The imaginary part takes the upper half and the real part the lower. Both go through
    // uint16_t first, because a negative real part would otherwise sign-extend over the imaginary
    // half: at n = 64 the real part -512 must become 0xFE00, not 0xFFFFFE00. At n = 32 the word is
    // 0x02000000.
    words.push_back(std::uint32_t{static_cast<std::uint16_t>(im)} << 16 |
                    static_cast<std::uint16_t>(re));
  }
  return words;
}

// The virtual board's own answer to `words`.
std::string BoardAnswer(const std::vector<std::uint32_t>& words) {
  // The array has a fixed 128 places and the copy is not bounded, so callers must pass at most 128
  // words; a shorter list leaves zeros at the end.
  std::array<std::uint32_t, 128> in{};
  std::copy(words.begin(), words.end(), in.begin());
  const auto bytes = board::EncodeBins(board::BoardFft(in));
  return std::string(bytes.begin(), bytes.end());
}

class CheckWindow : public Workbench {
 protected:
  // An ASSERT here returns only from this helper, so a test whose connection failed still runs on
  // and reports further failures after this one.
  void ConnectToBoard() {
    form().Edit4->setText(QString::fromStdString(board.name()));
    Press(form().Button4);
    ASSERT_TRUE(form().Button9->isEnabled());
  }
  // "Send binary" of `bytes`; the board takes them off the line.
  void SendBinary(const std::string& bytes) {
    // The window sends from a file named in Edit3, so the bytes go through the temporary folder
    // first. Each call rewrites the same frame.bin.
    form().Edit3->setText(QString::fromStdString(dir.Write("frame.bin", bytes)));
    Press(form().Button9);
    ASSERT_EQ(board.Take(bytes.size(), 2s), bytes);
  }
  void Receive(const std::string& bytes) {
    // The board must send before the button is pressed, since one press has to find the whole
    // piece waiting. The status text then proves that this single read got every byte.
    board.Send(bytes);
    Press(form().Button5);
    ASSERT_EQ(Status(), std::to_string(bytes.size()) + " bytes read");
  }
  void Check() { form().Checktheboardsanswer1->trigger(); }
  std::string Status() { return form().Edit2->text().toStdString(); }

  Board board;
  TempDir dir;
};

// The two size checks are ASSERTs because the lines after them index the lists; with fewer entries
// those accesses would run out of range.
TEST_F(CheckWindow, ToolsFollowsPropertiesWithTheCheckAndItsTolerance) {
  const QList<QAction*> menus = form().menuBar()->actions();
  ASSERT_EQ(menus.size(), 5);
  EXPECT_EQ(menus[0]->menu(), form().File1);
  EXPECT_EQ(menus[1]->menu(), form().Properties1);
  EXPECT_EQ(menus[2]->menu(), form().Tools1);
  EXPECT_EQ(menus[3]->menu(), form().Port1);
  EXPECT_EQ(menus[4]->menu(), form().Window1);
  EXPECT_EQ(form().Tools1->objectName().toStdString(), "Tools1");
  EXPECT_EQ(form().Tools1->title().toStdString(), "Tools");
  const QList<QAction*> items = form().Tools1->actions();
  ASSERT_EQ(items.size(), 3) << "the check, its tolerance and the campaign";
  EXPECT_EQ(items[0]->objectName().toStdString(), "Checktheboardsanswer1");
  EXPECT_EQ(items[0]->text().toStdString(), "Check the board's answer");
  EXPECT_EQ(items[1]->objectName().toStdString(), "Checktolerance1");
  EXPECT_EQ(items[1]->text().toStdString(), "Check tolerance...");
  EXPECT_EQ(items[2]->objectName().toStdString(), "Runcampaign1");
  EXPECT_EQ(items[2]->text().toStdString(), "Run campaign...");
  EXPECT_TRUE(items[0]->isEnabled()) << "usable without a port: it tells what is missing";
}

TEST_F(CheckWindow, BeforeAnyFrameTheCheckSaysSoAndChangesNothing) {
  form().Log().Append("older");
  Check();
  EXPECT_EQ(Status(), "Board answer not checked: no frame has been sent");
  // The observer gets the bare reason after "FAIL ", while the status line words the same reason
  // as "not checked". Both texts have to be kept in step.
  EXPECT_EQ(observer.verdicts, std::vector<std::string>{"FAIL no frame has been sent"});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "older"})) << "the log is untouched";
  EXPECT_TRUE(dialogs.calls.empty()) << "the check opens no dialog";
}

TEST_F(CheckWindow, AFrameThatIsNotOneOf128WordsIsNamed) {
  ConnectToBoard();
  std::string other_start = Frame(Exponential(), 128);
  other_start[0] = '\x3A';
  // Each case breaks one property of the frame: the announced length, the start byte, or the total
  // size. The last one sends 521 + 100 bytes, and only the 100 surplus bytes are named.
  const struct {
    const char* name;
    std::string sent;
    std::string problem;
  } cases[] = {
      {"64 words", Frame(std::vector<std::uint32_t>(64, 0x00010001), 64),
       "the frame sent holds 64 words; 128 needed"},
      {"first byte 3A", other_start, "the first byte sent is 3A, not 33"},
      {"a frame and a half", Frame(Exponential(), 128) + Frame(Exponential(), 128).substr(0, 100),
       "100 bytes were sent after the frame; one frame of 521 bytes needed"},
  };
  for (const auto& c : cases) {
    SendBinary(c.sent);
    // A complete, correct answer is received in every case, so the frame sent is the only thing
    // left for the check to object to.
    Receive(BoardAnswer(Exponential()));
    // Counted after sending and receiving, so that lines those steps may log are not taken for
    // output of the check.
    const std::size_t lines = LogLines().size();
    Check();
    EXPECT_EQ(Status(), "Board answer not checked: " + c.problem) << c.name;
    EXPECT_EQ(observer.verdicts.back(), "FAIL " + c.problem) << c.name;
    EXPECT_EQ(LogLines().size(), lines) << c.name << ": nothing listed";
  }
  // The lengths are those of the last case: 521 + 100 bytes sent, then 1024 received. A refused
  // check must leave both buffers as they were.
  EXPECT_EQ(sent_len, 621) << "the copy is what was transmitted";
  EXPECT_EQ(answer_len, 1024) << "and the check changed nothing";
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(CheckWindow, AnAnswerTooShortIsNamedWithItsCount) {
  ConnectToBoard();
  SendBinary(Frame(Exponential(), 128));
  // Nothing has been received since the frame went out, so the count named is 0. The second check
  // reuses the same frame and gets 1000 of the 1024 bytes.
  Check();
  EXPECT_EQ(Status(), "Board answer not checked: the answer holds 0 bytes; 1024 needed");
  Receive(BoardAnswer(Exponential()).substr(0, 1000));
  Check();
  EXPECT_EQ(Status(), "Board answer not checked: the answer holds 1000 bytes; 1024 needed");
  EXPECT_EQ(observer.verdicts.back(), "FAIL the answer holds 1000 bytes; 1024 needed");
}

TEST_F(CheckWindow, AnAnswerOverThreeReadsIsCheckedWhole) {
  ConnectToBoard();
  // These 28 bytes would shift every bin of the answer if they were kept, which is why the
  // transmission has to reset the count to 0.
  Receive("stale bytes before the frame");
  const std::vector<std::uint32_t> words = Exponential();
  SendBinary(Frame(words, 128));
  EXPECT_EQ(answer_len, 0) << "the transmission starts the answer afresh";
  const std::string answer = BoardAnswer(words);
  // The answer is cut into 300, 500 and 224 bytes, each of which must be appended behind the one
  // before for the total to reach 1024.
  Receive(answer.substr(0, 300));
  Receive(answer.substr(300, 500));
  // The last piece comes with an acquisition tick.
  board.Send(answer.substr(800));
  Press(form().Button6);
  // The tick arrives through the event loop, so the test runs events until the count is complete
  // rather than reading it at once.
  ASSERT_TRUE(RunEventsUntil([&] { return answer_len == 1024; }, 3s));
  Press(form().Button7);

  const std::size_t lines = LogLines().size();
  Check();
  const std::vector<std::string> listed = LogLines();
  // The listing is 137 lines: two of heading, one for each of the 128 bins, six of summary ending
  // with the tolerance verdict, and one of diagnosis. Bin k therefore stands at lines + 2 + k.
  ASSERT_EQ(listed.size(), lines + 2 + 128 + 6 + 1);
  EXPECT_EQ(listed[lines], "Board answer against the exact transform of the frame sent");
  // Bin 1 holds the exponential: 128 x 512 less the roundings of the inputs,
  // against the board's 65503.
  EXPECT_EQ(listed[lines + 3].substr(0, 13), "  1     65503");
  EXPECT_EQ(listed[listed.size() - 2], "tolerance 64: PASS");
  EXPECT_EQ(listed.back(), "bit-exact with the fixed-point reference: yes");
  // With a start position of 0, rfind can match only at the beginning, so this tests for a prefix.
  EXPECT_EQ(Status().rfind("Board answer PASS: max error ", 0), 0u) << Status();
  ASSERT_EQ(observer.verdicts.size(), 1u);
  // The status line is the verdict's summary, then the diagnosis.
  const std::string exact = "; bit-exact with the fixed-point reference: yes";
  ASSERT_TRUE(Status().ends_with(exact)) << Status();
  // Cuts the 19-character prefix and the diagnosis off the status line; what remains is the
  // summary the observer must have received after "PASS ". The ASSERT above guarantees the suffix
  // is there to be cut.
  EXPECT_EQ(observer.verdicts[0],
            "PASS " + Status().substr(std::string("Board answer PASS: ").size(),
                                      Status().size() - exact.size() -
                                          std::string("Board answer PASS: ").size()));
  EXPECT_TRUE(dialogs.calls.empty()) << "the check opens no dialog";
}

TEST_F(CheckWindow, TheToleranceDialogSetsTheBoundTheCheckJudgesBy) {
  ConnectToBoard();
  const std::vector<std::uint32_t> words = Exponential();
  SendBinary(Frame(words, 128));
  Receive(BoardAnswer(words));

  EXPECT_FALSE(check_tolerance_fixed) << "the default rule judges until a tolerance is set";
  // The dialog double answers from this list, so the entry must be in place before the action is
  // triggered.
  dialogs.entries = {std::string("10")};
  form().Checktolerance1->trigger();
  EXPECT_EQ(dialogs.calls,
            (std::vector<DialogCall>{{"enter", kToleranceCaption, kTolerancePrompt}}));
  EXPECT_EQ(dialogs.initials, std::vector<std::string>{"64"}) << "it shows the tolerance in use";
  EXPECT_EQ(check_tolerance, 10);
  EXPECT_TRUE(check_tolerance_fixed);
  EXPECT_EQ(Status(), "Check tolerance 10 units");
  // The same answer is judged again without a new transmission. Its error of 30.35 lies under the
  // default 64 but over 10, so the new bound alone turns the verdict into FAIL.
  Check();
  EXPECT_EQ(Status().rfind("Board answer FAIL: max error 30.35 at bin 1 over the tolerance 10", 0),
            0u)
      << Status();

  // The cases run in order and build on each other: cancelling keeps 10, "$40" gives 4 x 16 = 64,
  // the two rejected entries keep that 64, and " 0" shows that a leading blank and a zero are
  // accepted.
  const struct {
    const char* name;
    std::optional<std::string> entry;
    std::int32_t tolerance;
    std::vector<DialogCall> after;  // the dialogs after the entry dialog
  } cases[] = {
      {"cancelled", std::nullopt, 10, {}},
      {"hexadecimal", std::string("$40"), 64, {}},
      {"not a number",
       std::string("ten"),
       64,
       {{"error", "brunsvoll", "'ten' is not a valid integer value."}}},
      {"negative", std::string("-1"), 64, {{"message", "Error", "Tolerance must not be negative"}}},
      {"zero", std::string(" 0"), 0, {}},
  };
  std::int32_t before = check_tolerance;
  for (const auto& c : cases) {
    dialogs.calls.clear();
    dialogs.initials.clear();
    dialogs.entries = {c.entry};
    form().Checktolerance1->trigger();
    // The dialog must open with the tolerance left by the previous case, in decimal: after "$40"
    // it offers "64".
    EXPECT_EQ(dialogs.initials, std::vector<std::string>{std::to_string(before)}) << c.name;
    std::vector<DialogCall> want{{"enter", kToleranceCaption, kTolerancePrompt}};
    want.insert(want.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(dialogs.calls, want) << c.name;
    EXPECT_EQ(check_tolerance, c.tolerance) << c.name;
    before = check_tolerance;
  }
}

TEST_F(CheckWindow, AFaultOfTheBoardIsNamedInTheListingAndTheStatusLine) {
  ConnectToBoard();
  // Noise over the whole range, so that every fault gives an answer of its own.
  std::vector<std::uint32_t> words;
  // The unsigned product wraps modulo 2^32, which spreads the values over both halves of the word.
  // The sequence is fixed, so every run sees the same input; n = 0 gives 0x5A5A1234.
  for (std::uint32_t n = 0; n < 128; ++n) words.push_back((n * 2654435761u) ^ 0x5A5A1234u);
  std::array<std::uint32_t, 128> in{};
  std::copy(words.begin(), words.end(), in.begin());
  const struct {
    const char* name;
    const char* description;
  } cases[] = {
      {"byte-early", "the answer one byte early (a byte lost on the line)"},
      {"round-nearest", "the product rounded to nearest, not down"},
      {"bit-reversed-output", "the output left in bit-reversed order"},
  };
  for (const auto& c : cases) {
    // Sending again for each case starts the answer afresh; otherwise the second faulty answer
    // would be appended to the first.
    SendBinary(Frame(words, 128));
    // The faulty answer is computed from the same words that were just sent. The lookup result is
    // dereferenced directly, so each name in the table must be one that FaultByName finds.
    const auto bytes = board::FaultyAnswer(*board::FaultByName(c.name), in);
    Receive(std::string(bytes.begin(), bytes.end()));
    Check();
    const std::vector<std::string> listed = LogLines();
    const std::string fault = std::string("the answer is the reference with: ") + c.description;
    EXPECT_EQ(listed.back(), fault) << c.name;
    EXPECT_EQ(listed[listed.size() - 2].rfind("bit-exact with the fixed-point reference: no: ", 0),
              0u)
        << c.name;
    // The status line ends with the last two lines of the listing in the same order, joined by ";
    // ", so both places must give identical text.
    EXPECT_TRUE(Status().ends_with("; " + listed[listed.size() - 2] + "; " + fault)) << Status();
  }
}

}  // namespace
}  // namespace brunsvoll::testing
