// The calculator buttons in the real window: what each press appends, and
// how an invalid butterfly entry ends "Calculate butterfly".
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <utility>
#include <vector>

#include "fft/eight_point.h"
#include "fft/twiddle_table.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using Calculators = Workbench;

// The listing of one press with the entries the window starts with. The first three lines, the two
// products and the dashes, are also what an error in Edit5 or Edit6 leaves in the log, so their
// order matters to the tests below.
const std::vector<std::string> kButterflyDefaults = {
    "re_int2 - 3F6F0",   "im_int2 - 0190F",   std::string(27, '-'), "out1_r - 0003F801",
    "out1_i - 00001920", "out2_r - FFFC0A21", "out2_i - FFFFE702",  std::string(28, '=')};

TEST_F(Calculators, EachPressAppendsItsListingBelowTheLog) {
  const struct {
    // A pointer to member, since the table names the buttons by class; the loop applies it to the
    // fixture's window.
    QPushButton* TForm1::*button;
    std::vector<std::string> listing;
  } cases[] = {
      {&TForm1::Button11, TwiddleTableLines()},
      {&TForm1::Button13, kButterflyDefaults},
      {&TForm1::Button17, EightPointFftLines()},
  };
  std::vector<std::string> log = {""};  // the log starts with one empty line
  for (const auto& c : cases) {
    // The second press shows that a listing is added below the first, not put in its place, and
    // that it comes out the same again.
    for (int press = 0; press < 2; ++press) {
      Press(form().*c.button);
      log.insert(log.end(), c.listing.begin(), c.listing.end());
    }
  }
  EXPECT_EQ(LogLines(), log);
  // The observer is told of appended lines only, so the empty line the log starts with is left
  // out.
  EXPECT_EQ(observer.lines, std::vector<std::string>(log.begin() + 1, log.end()));
  // 65 lines of table, 8 of butterfly and 38 of transform, each twice, below the first line: 1 + 2
  // * 111 = 223.
  EXPECT_EQ(LogLines().size(), 1u + 2 * (65 + 8 + 38));
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(observer.statuses.empty());
}

TEST_F(Calculators, AnInvalidButterflyEntryIsReportedInTheErrorBox) {
  using Entry = std::pair<QLineEdit * TForm1::*, const char*>;
  // The field logged is a reference, so the cases share these two vectors, which live as long as
  // the table.
  const std::vector<std::string> none;
  const std::vector<std::string> products(kButterflyDefaults.begin(),
                                          kButterflyDefaults.begin() + 3);
  const struct {
    const char* name;
    std::vector<Entry> entries;  // changed from the defaults
    // The message quotes the entry with a dollar put before it, the mark of a hexadecimal number.
    // That is why a sign, a blank or a 0x at the start is invalid: it comes after the dollar. Nine
    // digits fail by range, as 123456789 needs 33 bits.
    const char* error;           // as the error box shows it
    const std::vector<std::string>& logged;
  } cases[] = {
      {"an empty entry", {{&TForm1::Edit9, ""}}, "'$' is not a valid integer value.", none},
      {"a letter that is no hex digit",
       {{&TForm1::Edit7, "12G"}},
       "'$12G' is not a valid integer value.",
       none},
      {"a sign after the dollar",
       {{&TForm1::Edit8, "-1"}},
       "'$-1' is not a valid integer value.",
       none},
      {"a leading blank after the dollar",
       {{&TForm1::Edit10, " 1FFF"}},
       "'$ 1FFF' is not a valid integer value.",
       none},
      {"a trailing blank",
       {{&TForm1::Edit10, "1FFF "}},
       "'$1FFF ' is not a valid integer value.",
       none},
      {"nine digits",
       {{&TForm1::Edit7, "123456789"}},
       "'$123456789' is not a valid integer value.",
       none},
      {"a 0x prefix after the dollar",
       {{&TForm1::Edit9, "0x10"}},
       "'$0x10' is not a valid integer value.",
       none},
      {"a decimal point", {{&TForm1::Edit9, "1.5"}}, "'$1.5' is not a valid integer value.", none},
      // The first invalid entry in the order Edit7, Edit9, Edit8, Edit10 is
      // the one reported.
      {"Edit9 is read before Edit8",
       {{&TForm1::Edit8, "G"}, {&TForm1::Edit9, "H"}},
       "'$H' is not a valid integer value.",
       none},
      {"Edit7 is read before Edit10",
       {{&TForm1::Edit10, "G"}, {&TForm1::Edit7, "H"}},
       "'$H' is not a valid integer value.",
       none},
      {"Edit8 is read before Edit10",
       {{&TForm1::Edit10, "G"}, {&TForm1::Edit8, "H"}},
       "'$H' is not a valid integer value.",
       none},
      {"Edit10 is read before Edit5",
       {{&TForm1::Edit5, "G"}, {&TForm1::Edit10, "H"}},
       "'$H' is not a valid integer value.",
       none},
      // Edit5 and Edit6 are read after the products' three lines.
      {"Edit5 is read after the products",
       {{&TForm1::Edit5, "12G"}},
       "'$12G' is not a valid integer value.",
       products},
      {"Edit6 is read after the products",
       {{&TForm1::Edit6, ""}},
       "'$' is not a valid integer value.",
       products},
      {"Edit5 is read before Edit6",
       {{&TForm1::Edit6, "G"}, {&TForm1::Edit5, "H"}},
       "'$H' is not a valid integer value.",
       products},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Press(form().Button12);  // "Clear lines": the log then holds no line
    // Cleared after the press above, so that whatever the clearing itself reports does not count
    // for this case.
    observer.lines.clear();
    dialogs.calls.clear();
    // The cases share one window, so all six entries are set back first; otherwise the bad text of
    // one case would stop the next.
    form().Edit5->setText("111");
    form().Edit6->setText("11");
    form().Edit7->setText("191");
    form().Edit8->setText("91");
    form().Edit9->setText("0");
    form().Edit10->setText("1FFF");
    for (const auto& [edit, text] : c.entries) (form().*edit)->setText(QString::fromUtf8(text));

    Press(form().Button13);
    // Exactly one box, even where two entries are invalid: the calculation ends at the first.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"error", "brunsvoll", c.error}}));
    EXPECT_EQ(observer.lines, c.logged);
    EXPECT_EQ(LogLines(), c.logged) << "the lines before the error reach the widget";
  }
}

TEST_F(Calculators, TheWindowGoesOnAfterAButterflyError) {
  form().Edit7->setText("12G");
  Press(form().Button13);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  form().Edit7->setText("191");
  Press(form().Button13);
  EXPECT_EQ(dialogs.calls.size(), 1u);
  // The failed press added nothing, because Edit7 is read before the first line is written; the
  // lines are those of the second press alone.
  EXPECT_EQ(observer.lines, kButterflyDefaults);
}

}  // namespace
}  // namespace brunsvoll::testing
