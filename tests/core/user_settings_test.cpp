// What the desktop program remembers between runs: the settings file's texts
// read into values, each checked, and written back.
#include "core/user_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brunsvoll {
namespace {

// Absent is a state of its own: reading no texts gives a UserSettings equal to a fresh one, and
// writing that gives no keys, so an unset value is not stored as a default.
TEST(UserSettings, NothingRememberedLeavesEveryValueAbsent) {
  const SettingsReading r = ReadUserSettings({});
  EXPECT_EQ(r.settings, UserSettings{});
  EXPECT_TRUE(r.ignored.empty());
  EXPECT_TRUE(UserSettingsTexts(UserSettings{}).empty());
}

// Sets every value, compares the written texts with literals, then reads them back. The literals
// matter because a matching mistake in writing and reading would pass the round trip alone.
TEST(UserSettings, EveryValueGoesToItsTextAndBack) {
  UserSettings s;
  s.port = "/dev/ttyUSB0";
  s.line = LineSettings{115200, 7, Parity::kEven, 2, FlowControl::kRtsCts};
  s.script = "D:\\temp\\quandor\\MIPS\\src\\test01.asm";
  s.binary = std::string("caf\xE9.bin");  // a name's bytes need not be UTF-8
  s.folder = "/home/user/board runs";
  // Zero is a value that was set, so it is written as 0 and not taken for an absent tolerance.
  s.tolerance = 0;
  s.interval = 20;
  s.main_window = WindowPlace{-8, 0};
  s.graph_window = WindowPlace{10, 100};
  s.campaign_history = "/srv/nightly/history.db";
  s.campaign_window = WindowSize{1200, 700};
  const SettingsTexts texts = UserSettingsTexts(s);
  EXPECT_EQ(texts, (SettingsTexts{
                       {"Acquisition/interval", "20"},
                       {"Campaign/history", "/srv/nightly/history.db"},
                       {"Check/tolerance", "0"},
                       {"Files/binary", std::string("caf\xE9.bin")},
                       {"Files/folder", "/home/user/board runs"},
                       {"Files/script", "D:\\temp\\quandor\\MIPS\\src\\test01.asm"},
                       {"Port/name", "/dev/ttyUSB0"},
                       {"Port/settings", "baud=115200 data=7 parity=even stop=2 flow=rtscts"},
                       {"Windows/campaign", "1200 700"},
                       {"Windows/graph", "10 100"},
                       {"Windows/main", "-8 0"},
                   }));
  const SettingsReading back = ReadUserSettings(texts);
  EXPECT_EQ(back.settings, s);
  EXPECT_TRUE(back.ignored.empty());
  std::vector<std::string> keys;
  // These keys are not sorted here while the full list is, so the comparison also needs
  // SettingsTexts to yield its keys in sorted order.
  for (const auto& [key, text] : texts) keys.push_back(key);
  std::vector<std::string> all = UserSettingsKeys();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(keys, all) << "every key is written when its value is present";
}

TEST(UserSettings, ATextThatDoesNotFitIsIgnoredAndNamedTheOthersStay) {
  const struct {
    const char* name;
    const char* key;
    // A std::string with a given length, so that the row with a NUL keeps the byte after it.
    std::string text;
  } cases[] = {
      {"a tolerance that is no number", "Check/tolerance", "abc"},
      {"a negative tolerance", "Check/tolerance", "-1"},
      {"a tolerance past 32 bits", "Check/tolerance", "2147483648"},
      {"an empty tolerance", "Check/tolerance", ""},
      {"a tolerance with a blank", "Check/tolerance", "64 "},
      {"a tolerance with a sign", "Check/tolerance", "+64"},
      {"an interval shorter than 20 ms", "Acquisition/interval", "19"},
      {"an interval longer than 1000 ms", "Acquisition/interval", "1001"},
      {"an interval that is no number", "Acquisition/interval", "fast"},
      {"an empty interval", "Acquisition/interval", ""},
      {"a rate the line cannot have", "Port/settings", "baud=0 data=8"},
      {"a word that is no setting", "Port/settings", "speed=fast"},
      {"no settings at all", "Port/settings", ""},
      {"a relative folder", "Files/folder", "run"},
      {"an empty folder", "Files/folder", ""},
      {"a name with a NUL", "Port/name", std::string("COM7\0x", 6)},
      {"a name longer than an edit box holds", "Files/script", std::string(32768, 'a')},
      {"a place with one number", "Windows/main", "10"},
      {"a place with a comma", "Windows/main", "10,100"},
      {"a place far off any screen", "Windows/graph", "100001 0"},
      {"a place of words", "Windows/graph", "left top"},
      {"a size of nothing", "Windows/campaign", "0 700"},
      {"a negative size", "Windows/campaign", "1200 -1"},
      {"a size past any screen", "Windows/campaign", "100001 700"},
      {"a size with one number", "Windows/campaign", "1200"},
  };
  for (const auto& c : cases) {
    // Each bad text is read beside a good port name and an unknown key, to show that one bad value
    // does not spoil the others.
    const SettingsReading r =
        ReadUserSettings({{c.key, c.text}, {"Port/name", "COM9"}, {"Unknown/key", "x"}});
    // Only the row's own key is reported; the unknown key is passed over without a word.
    EXPECT_EQ(r.ignored, std::vector<std::string>{c.key}) << c.name;
    UserSettings expected;
    // In the row for Port/name the bad text takes the place of COM9, so the port stays absent.
    if (std::string(c.key) != "Port/name") expected.port = "COM9";
    EXPECT_EQ(r.settings, expected) << c.name;
  }
}

// The accepted side of the limits in the table above: a tolerance of 2147483647 fits and
// 2147483648 does not, 32767 characters fit and 32768 do not, a coordinate of 100000 fits and
// 100001 does not. A size starts at 1, where 0 is ignored.
TEST(UserSettings, TextsAtTheEdgesOfWhatFits) {
  const SettingsReading r = ReadUserSettings({
      {"Check/tolerance", "2147483647"},
      {"Acquisition/interval", "1000"},
      {"Files/script", std::string(32767, 'a')},
      {"Files/binary", ""},
      {"Port/name", ""},
      {"Port/settings", "baud=50"},
      {"Windows/main", "-100000 100000"},
      {"Windows/campaign", "1 100000"},
  });
  EXPECT_TRUE(r.ignored.empty());
  EXPECT_EQ(r.settings.tolerance, 2147483647);
  EXPECT_EQ(r.settings.interval, 1000);
  // One reading holds one text for a key, so the shortest interval needs a reading of its own; 19
  // is ignored above.
  EXPECT_EQ(ReadUserSettings({{"Acquisition/interval", "20"}}).settings.interval, 20);
  EXPECT_EQ(r.settings.script->size(), 32767u);
  EXPECT_EQ(r.settings.binary, "") << "an edit box may be left empty";
  EXPECT_EQ(r.settings.port, "");
  // Only the rate was given; the parts left out become 8 data bits, no parity, one stop bit and no
  // flow control.
  EXPECT_EQ(r.settings.line, (LineSettings{50, 8, Parity::kNone, 1, FlowControl::kNone}));
  EXPECT_EQ(r.settings.main_window, (WindowPlace{-100000, 100000}));
  EXPECT_EQ(r.settings.campaign_window, (WindowSize{1, 100000}));
}

TEST(UserSettings, TheConnectionAsTheWindowShowsIt) {
  // The two escaped bytes are the UTF-8 form of the middle dot, U+00B7.
  EXPECT_EQ(OpenPortText("COM7", LineSettings{}), "COM7 \xC2\xB7 19200 8N1");
  // The short form joins data bits, parity letter and stop bits, so 7, even and 2 read 7E2; flow
  // control is added only when there is some.
  const struct {
    LineSettings line;
    const char* text;
  } cases[] = {
      {{115200, 7, Parity::kEven, 2, FlowControl::kRtsCts}, "115200 7E2 RTS/CTS"},
      {{9600, 5, Parity::kOdd, 1, FlowControl::kXonXoff}, "9600 5O1 XON/XOFF"},
      {{4000000, 8, Parity::kNone, 1, FlowControl::kNone}, "4000000 8N1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortLineSettings(c.line), c.text);
  EXPECT_STREQ(kNoPortOpenText, "no port open");
}

}  // namespace
}  // namespace brunsvoll
