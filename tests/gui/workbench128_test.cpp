// The 128-point workbench through the main window: "Generate input for
// FFT/IFFT", "Calculate FFT/IFFT/Input for IFFT" and "Generate sinX/cosX
// combination" read their controls, fill the workspace, and report in the
// log, the status line and message boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "core/workspace.h"
#include "fft/fft128.h"
#include "full_disk.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// The workspace the windows' handlers fill and read.
using namespace brunsvoll::workspace;

constexpr char kFilled[] = "Arrays fft_r and fft_i have been filled in";
constexpr char kGenerated[] = "File fft_01_80auto.asm has been generated";

// Data line `n` (1..16) of the script in the working directory.
std::string ScriptLine(int n) {
  // Lines end in \"\\r\\n\", and each step goes to the next line end and 2 characters past it. For
  // n = 1 it steps once, over the first line of the file, so n counts from the line after that.
  // The script must have that many lines.
  const std::string script = ReadFile("fft_01_80auto.asm");
  std::size_t at = 0;
  for (int line = 0; line < n; ++line) at = script.find("\r\n", at) + 2;
  return script.substr(at, script.find("\r\n", at) - at);
}

using Workbench128 = Workbench;

TEST_F(Workbench128, GenerateReadsEveryKindOfHarmonicBox) {
  // A line holds the sample's number from 1, the real part and the imaginary part; cosines go to
  // the real part and sines to the imaginary one. Harmonic n has the amplitude 1/n, divided by the
  // normalization: cos 3X over 2 starts at 1/3/2 = 0.1666..., printed with the digits of a float.
  // In cos 64X neighbouring samples are half a cycle apart, hence the change of sign.
  const struct {
    const char* name;
    int box;  // CheckBox number
    const char* normalization;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"cos X", 7, "1", "1     1     0", "2     0.998795449733734     0"},
      {"sin X", 2, "1", "1     0     0", "2     0     0.0490676760673523"},
      {"cos 64X", 19, "1", "1     0.015625     0", "2     -0.015625     0"},
      {"Constant level", 13, "4", "1     0.25     0", "2     0.25     0"},
      {"cos 3X, over 2", 9, "2", "1     0.16666667163372     0", "2     0.164862751960754     0"},
      {"\"six 63X\"", 15, "1", "1     0     0", "2     0     0.000778851972427219"},
      {"cos 6X", 76, "1", "1     0.16666667163372     0", "2     0.159490048885345     0"},
      {"sin 6X", 20, "1", "1     0     0", "2     0     0.0483807809650898"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": CheckBox" << c.box);
    // Sets every box anew, so the one from the previous row is cleared. Box 12 is left out because
    // it is \"round result\", not a harmonic.
    for (int n = 2; n <= 131; ++n)
      if (n != 12) form().CheckBox(n)->setChecked(n == c.box);
    form().Edit11->setText(c.normalization);
    observer.lines.clear();
    observer.statuses.clear();
    Press(form().Button16);
    ASSERT_EQ(observer.lines.size(), 128u);
    EXPECT_EQ(observer.lines[0], c.line1);
    EXPECT_EQ(observer.lines[1], c.line2);
    EXPECT_EQ(observer.statuses, std::vector<std::string>{kFilled});
  }
  const auto lines = LogLines();
  EXPECT_EQ(lines.size(), 1 + 8 * 128u) << "every run appends 128 lines to the log";
  // rfind with position 0 looks only at the start, so this is a prefix test: the last sample of
  // the sine has the real part 0.
  EXPECT_EQ(lines.back().rfind("128     0     ", 0), 0u);
  EXPECT_EQ(form().Edit2->text().toStdString(), kFilled);
}

TEST_F(Workbench128, NormalizationEntry) {
  // cos X is 1 at sample 0, so fft_r[0] shows the reciprocal of the normalization directly.
  form().CosineBox(1)->setChecked(true);
  // The order of the rows counts: \"one\" leaves 1 in fft_r[0], and the refused entries after it
  // must all still find that 1. A row without a box has an empty DialogCall, which the loop
  // recognises by its empty kind.
  const struct {
    const char* name;
    const char* text;
    float sample0;  // fft_r[0] afterwards; 1 means the previous run's value
    DialogCall box;
  } cases[] = {
      {"a leading blank", " 2", 0.5f, {}},
      {"a plus sign", "+4", 0.25f, {}},
      {"a dollar prefix", "$2", 0.5f, {}},
      {"a 0x prefix", "0x4", 0.25f, {}},
      {"one", "1", 1, {}},
      {"letters", "abc", 1, {"error", "brunsvoll", "'abc' is not a valid integer value."}},
      {"empty", "", 1, {"error", "brunsvoll", "'' is not a valid integer value."}},
      {"a decimal point", "1.5", 1, {"error", "brunsvoll", "'1.5' is not a valid integer value."}},
      {"zero", "0", 1, {"message", "Error", "Normalization must be greater than 0"}},
      {"negative", "-3", 1, {"message", "Error", "Normalization must be greater than 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": '" << c.text << "'");
    dialogs.calls.clear();
    observer.statuses.clear();
    form().SetStatus("before");
    // SetStatus is itself recorded by the observer, so the list is emptied again after it.
    observer.statuses.clear();
    const int count = form().Log().Count();
    form().Edit11->setText(c.text);
    Press(form().Button16);
    EXPECT_EQ(fft_r[0], c.sample0);
    if (c.box.kind.empty()) {
      EXPECT_TRUE(dialogs.calls.empty());
      EXPECT_EQ(form().Log().Count(), count + 128);
      EXPECT_EQ(observer.statuses, std::vector<std::string>{kFilled});
    } else {
      EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{c.box});
      EXPECT_EQ(form().Log().Count(), count) << "nothing changes";
      EXPECT_TRUE(observer.statuses.empty());
      EXPECT_EQ(form().Edit2->text().toStdString(), "before");
    }
  }
  // In "IFFT" mode a bad normalisation stops the run before the copy.
  form().RadioButton9->setChecked(true);
  // The edit still holds \"-3\" from the last row, so the entry is refused in this mode too.
  Press(form().Button16);
  EXPECT_EQ(fft_r[0], 1);
}

// A forward transform of cos X supplies the result, and \"Generate\" in IFFT mode then brings it
// back as the next input. The cosine splits evenly between bins 1 and 127, each 128 / 2 = 64.
TEST_F(Workbench128, IfftModeCopiesTheLastResult) {
  form().CosineBox(1)->setChecked(true);
  Press(form().Button16);
  Press(form().Button15);
  form().RadioButton9->setChecked(true);
  observer.lines.clear();
  Press(form().Button16);
  ASSERT_EQ(observer.lines.size(), 128u);
  EXPECT_EQ(observer.lines[0], "1     0     0");
  EXPECT_EQ(observer.lines[1], "2     64     0");
  EXPECT_EQ(observer.lines[127], "128     64     0");
  EXPECT_EQ(fft_r[1], 64);
  EXPECT_EQ(fft_r[127], 64);
  EXPECT_EQ(fft_r[0], 0);
}

// First a constant input, whose sums are easy to follow from stage to stage, then a single
// rotating cycle that tells the two directions apart.
TEST_F(Workbench128, CalculateReadsDirectionStageAndRoundResult) {
  // With 1.25 everywhere the first sum doubles at each stage: 2.5 after stage 1, 10 after stage 3,
  // 40 after stage 5 and 128 * 1.25 = 160 after stage 7. Only 2.5 has a fraction, so rounding
  // changes it to 2.
  fft_r.fill(1.25f);
  const struct {
    const char* name;
    int stage;
    bool round;
    std::size_t at;  // index of the first butterfly line
    const char* line;
  } cases[] = {
      {"stage 7 as computed", 7, false, 1, "1     160      0      0      0"},
      {"stage 1 as computed", 1, false, 0, "1     2.5      0      2      0      0"},
      {"stage 1 rounded", 1, true, 0, "1     2      0      2      0      0"},
      {"stage 3 as computed", 3, false, 0, "1     10      0      5      0      0"},
      {"stage 3 rounded", 3, true, 0, "1     10      0      5     0      0"},
      {"stage 5 rounded", 5, true, 0, "1     40      0      0      0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form().RadioButton[static_cast<std::size_t>(c.stage)]->setChecked(true);
    form().CheckBox(12)->setChecked(c.round);
    observer.lines.clear();
    Press(form().Button15);
    ASSERT_EQ(observer.lines.size(), 65u);
    EXPECT_EQ(observer.lines[c.at], c.line);
    // 65 lines are 64 butterflies and this header. It comes first when stage 7 is listed and last
    // for the other stages, which is why the rows give different places for the first butterfly.
    EXPECT_EQ(observer.lines[c.stage == 7 ? 0 : 64], kStage7Header);
    // ifft_in_r counts from 1, so element 1 is bin 0. It holds the final sum whichever stage was
    // listed and whether or not it was rounded.
    EXPECT_EQ(ifft_in_r[1], 160);
  }
  EXPECT_TRUE(observer.statuses.empty()) << "the calculator leaves the status line";
  EXPECT_EQ(fft_r[5], 1.25f);

  // The direction: one cycle of e^(ix) lands in bin 1 forward, bin 127 backward.
  form().CheckBox(2)->setChecked(true);
  form().CheckBox(7)->setChecked(true);
  Press(form().Button16);
  Press(form().Button15);
  EXPECT_EQ(ifft_in_r[2], 128);
  EXPECT_EQ(ifft_in_r[128], 0);
  // Only the direction changes. \"Generate\" is not pressed again, so the same samples are
  // transformed the other way.
  form().RadioButton9->setChecked(true);
  Press(form().Button15);
  EXPECT_EQ(ifft_in_r[2], 0);
  EXPECT_EQ(ifft_in_r[128], 128);
}

TEST_F(Workbench128, ScriptReadsSourceHalvesAndEighteenBit) {
  // The script is written under a bare name and so lands in the working directory, which has to be
  // a temporary one.
  InTempDir cwd;
  form().CheckBox(2)->setChecked(true);
  form().CheckBox(7)->setChecked(true);
  Press(form().Button16);
  Press(form().Button15);  // ifft_in_r[2] = 128
  // A word holds the imaginary part in its upper half and the real part in its lower one, each
  // scaled by 512: 1 gives 0200, 0.9988 gives 511 or 01FF, and 0.0491 gives 25 or 0019. With 18
  // bit the whole word is the real part.
  const struct {
    const char* name;
    bool sin_x, cos_x, eighteen_bit, ifft;
    const char* line1;
  } cases[] = {
      {"both halves", true, true, false, false,
       "00000200 001901FF 003201FE 004B01FA 006401F6 007C01F1 009501EA 00AC01E2"},
      {"the real half alone", false, true, false, false,
       "00000200 000001FF 000001FE 000001FA 000001F6 000001F1 000001EA 000001E2"},
      {"the imaginary half alone", true, false, false, false,
       "00000000 00190000 00320000 004B0000 00640000 007C0000 00950000 00AC0000"},
      {"18 bit: the real part alone", true, true, true, false,
       "00000200 000001FF 000001FE 000001FA 000001F6 000001F1 000001EA 000001E2"},
      // "IFFT": ifft_in_r[2] = 128 scales to 65536, whose half is 0000.
      {"IFFT: 65536 has the half 0000", true, true, false, true,
       "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {"IFFT, 18 bit: the whole 65536", false, false, true, true,
       "00000000 00010000 00000000 00000000 00000000 00000000 00000000 00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the writer these two boxes choose the halves to be written. The samples stay those
    // generated above, because Button16 is not pressed again.
    form().CheckBox(2)->setChecked(c.sin_x);
    form().CheckBox(7)->setChecked(c.cos_x);
    form().CheckBox(132)->setChecked(c.eighteen_bit);
    (c.ifft ? form().RadioButton9 : form().RadioButton8)->setChecked(true);
    observer.statuses.clear();
    Press(form().Button14);
    EXPECT_EQ(ReadFile("fft_01_80auto.asm").size(), 1190u);
    EXPECT_EQ(ScriptLine(1), c.line1);
    EXPECT_EQ(observer.statuses, std::vector<std::string>{kGenerated});
  }
  EXPECT_TRUE(dialogs.calls.empty());
  // The log's empty first line, 128 lines from \"Generate\" and 65 from \"Calculate\"; eight
  // scripts or one, the writer adds no more.
  EXPECT_EQ(form().Log().Count(), 1 + 128 + 65) << "the writer appends nothing";
}

TEST_F(Workbench128, ScriptLandsInTheFolderOfTheFileChosenLast) {
  InTempDir cwd;
  TempDir other;
  // Choosing a file moves the working directory to its folder, and the script's bare name is then
  // resolved there.
  dialogs.choices = {other.Write("t.asm", "12")};
  Press(form().Button1);
  Press(form().Button14);
  EXPECT_EQ(ReadFile(other / "fft_01_80auto.asm").size(), 1190u);
  EXPECT_FALSE(Exists(cwd.dir / "fft_01_80auto.asm"));
}

TEST_F(Workbench128, ScriptNameThatIsNoRegularFileGivesFileCreateError) {
  for (const bool fifo : {false, true}) {
    // A fresh folder for each round, since the FIFO and the directory take the same name.
    InTempDir cwd;
    ASSERT_EQ(fifo ? mkfifo("fft_01_80auto.asm", 0666) : mkdir("fft_01_80auto.asm", 0777), 0);
    dialogs.calls.clear();
    Press(form().Button14);
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileCreate error"}}));
  }
  EXPECT_TRUE(observer.statuses.empty());
}

using Workbench128OnAFullDisk = WorkbenchWithFiles<FullDiskFiles<100>>;

TEST_F(Workbench128OnAFullDisk, AShortWriteShowsFileWriteErrorInsteadOfTheStatus) {
  InTempDir cwd;
  form().SetStatus("before");
  // Removes the entry made by SetStatus, so that the list stays empty only if the writer sets no
  // status.
  observer.statuses.clear();
  Press(form().Button14);
  EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"message", "Error", "FileWrite error"}}));
  EXPECT_TRUE(observer.statuses.empty());
  EXPECT_EQ(form().Edit2->text().toStdString(), "before");
  // What fitted before the disk was full stays in the file: 100 of the 1190 bytes.
  EXPECT_EQ(ReadFile("fft_01_80auto.asm").size(), 100u);
  EXPECT_TRUE(PosixFiles().CreateAnew("fft_01_80auto.asm")) << "the file was closed";
}

}  // namespace
}  // namespace brunsvoll::testing
