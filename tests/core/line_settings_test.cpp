// The line settings of "Port settings": their start values, the rate entry,
// their texts and the batch driver's KEY=VALUE words.
#include "core/line_settings.h"

#include <gtest/gtest.h>

namespace brunsvoll {
namespace {

// A default-constructed LineSettings is the start state that the other tests build on: words that
// leave a key out keep these values.
TEST(LineSettings, StartAsConnectHasAlwaysSetTheLine) {
  const LineSettings start;
  EXPECT_EQ(start.baud, 19200u);
  EXPECT_EQ(start.data_bits, 8);
  EXPECT_EQ(start.parity, Parity::kNone);
  EXPECT_EQ(start.stop_bits, 1);
  EXPECT_EQ(start.flow, FlowControl::kNone);
  EXPECT_TRUE(IsValid(start));
  EXPECT_EQ(DescribeLineSettings(start),
            "19200 baud, 8 data bits, no parity, 1 stop bit, no flow control");
  EXPECT_EQ(LineSettingsWords(start), "baud=19200 data=8 parity=none stop=1 flow=none");
}

// Only digits are accepted, and their number is limited as well as their value: 4000000 has seven
// and is taken, while 00009600 has eight and is refused although 9600 is in the span.
TEST(LineSettings, TheRateEntryTakesDecimalRatesInTheKernelsSpan) {
  const struct {
    const char* name;
    const char* text;
    // Empty when the entry must be refused.
    std::optional<std::uint32_t> baud;
  } cases[] = {
      {"a standard rate", "115200", 115200},
      {"a rate of no list", "74880", 74880},
      {"the lowest", "50", 50},
      {"the highest", "4000000", 4000000},
      {"below the span", "49", std::nullopt},
      {"above the span", "4000001", std::nullopt},
      {"zero would hang the line up", "0", std::nullopt},
      {"empty", "", std::nullopt},
      {"a sign", "+9600", std::nullopt},
      {"a blank", "9600 ", std::nullopt},
      {"a decimal point", "9600.5", std::nullopt},
      {"too many digits to fit", "99999999999", std::nullopt},
      {"leading zeros count as digits", "00009600", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBaud(c.text), c.baud) << c.name;
}

// Each case starts from the defaults, and `expected` gives all five fields, so a word that changed
// a field it does not name would show. An empty text holds no word at all and succeeds.
TEST(LineSettings, WordsChangeOnlyWhatTheyName) {
  const struct {
    const char* name;
    const char* words;
    LineSettings expected;
  } cases[] = {
      {"no word keeps everything", "", {}},
      {"the rate", "baud=115200", {115200, 8, Parity::kNone, 1, FlowControl::kNone}},
      {"every key, in any order",
       "flow=xonxoff stop=2 parity=odd data=7 baud=1200",
       {1200, 7, Parity::kOdd, 2, FlowControl::kXonXoff}},
      {"even parity and RTS/CTS",
       "parity=even flow=rtscts",
       {19200, 8, Parity::kEven, 1, FlowControl::kRtsCts}},
      {"five data bits", "data=5", {19200, 5, Parity::kNone, 1, FlowControl::kNone}},
      {"a later word wins", "baud=1200 baud=2400", {2400, 8, Parity::kNone, 1, FlowControl::kNone}},
  };
  for (const auto& c : cases) {
    LineSettings s;
    std::string error;
    EXPECT_TRUE(ApplyLineSettingsWords(c.words, s, error)) << c.name << ": " << error;
    EXPECT_EQ(s, c.expected) << c.name;
    // The words are written back with every key in one fixed order, whatever the order they were
    // given in.
    EXPECT_EQ(LineSettingsWords(s), LineSettingsWords(c.expected)) << c.name;
  }
}

// The words are applied all together or not at all. In "baud=1200 data=3" the first word is good,
// yet the rate must stay 9600 because the second is refused. Words are parted at every single
// blank, so two blanks in a row enclose an empty word, reported as ''.
TEST(LineSettings, AWordThatDoesNotFitChangesNothingAndIsNamed) {
  const struct {
    const char* name;
    const char* words;
    const char* named;
  } cases[] = {
      {"an unknown key", "speed=9600", "'speed=9600'"},
      {"no value", "baud", "'baud'"},
      {"a rate out of the span", "baud=10", "'baud=10'"},
      {"nine data bits", "data=9", "'data=9'"},
      {"four data bits", "data=4", "'data=4'"},
      {"mark parity", "parity=mark", "'parity=mark'"},
      {"one and a half stop bits", "stop=1.5", "'stop=1.5'"},
      {"an unknown flow control", "flow=dtrdsr", "'flow=dtrdsr'"},
      {"values are lower case", "parity=Even", "'parity=Even'"},
      {"a good word before a bad one is not applied", "baud=1200 data=3", "'data=3'"},
      {"two blanks make an empty word", "baud=1200  data=7", "''"},
  };
  for (const auto& c : cases) {
    LineSettings s;
    // Differs from the start value of 19200, so a failure that reset the settings to their
    // defaults would be noticed as well as one that applied the first word.
    s.baud = 9600;
    std::string error;
    EXPECT_FALSE(ApplyLineSettingsWords(c.words, s, error)) << c.name;
    // The error text must quote the refused word whole, so that the user of a line of several
    // words sees which one is wrong.
    EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(s.baud, 9600u) << c.name;
    EXPECT_EQ(s.data_bits, 8) << c.name;
  }
}

// The three settings between them use every parity and flow control but the none of each, and both
// forms of the stop bits: "1 stop bit" and "2 stop bits".
TEST(LineSettings, TheirTextSaysEveryField) {
  EXPECT_EQ(DescribeLineSettings({921600, 7, Parity::kEven, 2, FlowControl::kRtsCts}),
            "921600 baud, 7 data bits, even parity, 2 stop bits, RTS/CTS flow control");
  EXPECT_EQ(DescribeLineSettings({300, 5, Parity::kOdd, 1, FlowControl::kXonXoff}),
            "300 baud, 5 data bits, odd parity, 1 stop bit, XON/XOFF flow control");
  // One field is out of range in each of these and the rest are valid, so each refusal comes from
  // that field alone: nine data bits, three stop bits, a rate of 0.
  EXPECT_FALSE(IsValid({19200, 9, Parity::kNone, 1, FlowControl::kNone}));
  EXPECT_FALSE(IsValid({19200, 8, Parity::kNone, 3, FlowControl::kNone}));
  EXPECT_FALSE(IsValid({0, 8, Parity::kNone, 1, FlowControl::kNone}));
}

}  // namespace
}  // namespace brunsvoll
