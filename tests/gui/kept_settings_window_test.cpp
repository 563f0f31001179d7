// The settings the desktop program keeps, between the main window and a real
// settings file in a configuration folder of the test's own: what the
// window holds goes into the file and comes back into a window, and what
// cannot be used is named in the status line.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <QTimer>

#include "app/keptsettings.h"
#include "core/workspace.h"
#include "graph/Unit2.h"
#include "serial/reception.h"
#include "tempdir.h"
#include "ui/names.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// The configuration folder is set before the first settings file is opened
// in this process (each test runs in a process of its own).
class KeptSettingsWindow : public Workbench {
 protected:
  KeptSettingsWindow() { setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
  ~KeptSettingsWindow() override { EXPECT_EQ(chdir(start.c_str()), 0); }

  std::string Note(const UserSettings& restored) {
    std::string note;
    RestoreSettings(form(), *app, restored, note);
    return note;
  }

  TempDir config, work;
  const std::string start = PosixFiles().CurrentDirectory();
};

TEST_F(KeptSettingsWindow, WhatTheWindowHoldsGoesToTheFileAndBackIntoTheWindow) {
  EXPECT_EQ(SettingsFilePath(), config / "brunsvoll/brunsvoll.ini");
  const KeptSettings nothing = ReadKeptSettings();
  EXPECT_EQ(nothing.settings, UserSettings{}) << "no file: the start values stay";
  EXPECT_EQ(nothing.note, "");
  EXPECT_EQ(CurrentSettings(form(), *app).tolerance, std::nullopt)
      << "until a tolerance is set, the frame's rule judges and nothing is kept";

  const std::string odd_name = std::string("/boards/caf\xE9.asm");  // not UTF-8
  form().Edit1->setText(NameToText(odd_name));
  form().Edit3->setText(QStringLiteral("/boards/b, with comma.bin"));
  form().Edit4->setText(QStringLiteral("/dev/ttyUSB0"));
  const LineSettings fast{115200, 8, Parity::kNone, 2, FlowControl::kRtsCts};
  form().SetPortLineSettings(fast);
  workspace::check_tolerance = 32;  // as "Check tolerance..." sets it
  workspace::check_tolerance_fixed = true;
  dialogs.entries = {std::string("20")};
  form().Acquisitioninterval1->trigger();  // "Properties > Acquisition interval..."
  ASSERT_EQ(form().Timer1->interval(), 20);
  ASSERT_TRUE(PosixFiles().SetCurrentDirectory(work.path()));
  Press(form().Button18);
  Form2->move(0, 50);
  form().SetCampaignHistory("/srv/nightly/history.db");  // as "Run campaign"'s dialog leaves it
  const UserSettings held = CurrentSettings(form(), *app);
  ASSERT_TRUE(WriteKeptSettings(held));
  EXPECT_NE(ReadFile(SettingsFilePath()).find("name=/dev/ttyUSB0"), std::string::npos);

  const KeptSettings read = ReadKeptSettings();
  EXPECT_EQ(read.note, "");
  EXPECT_TRUE(read.writable);
  EXPECT_EQ(read.settings, held);
  EXPECT_EQ(read.settings.script, odd_name);
  EXPECT_EQ(read.settings.binary, "/boards/b, with comma.bin");
  EXPECT_EQ(read.settings.graph_window, (WindowPlace{0, 50}));
  EXPECT_EQ(read.settings.main_window, (WindowPlace{0, 0}));
  EXPECT_EQ(read.settings.interval, 20);
  EXPECT_NE(ReadFile(SettingsFilePath()).find("[Acquisition]\ninterval=20\n"), std::string::npos);
  EXPECT_EQ(read.settings.campaign_history, "/srv/nightly/history.db");

  // Back into a window that holds the start values again.
  form().Edit1->setText(QStringLiteral("x"));
  form().Edit4->setText(QStringLiteral("COM7"));
  form().SetPortLineSettings(LineSettings{});
  workspace::check_tolerance = 64;
  workspace::check_tolerance_fixed = false;
  form().Timer1->setInterval(kStartInterval);
  form().SetCampaignHistory("");
  ASSERT_TRUE(PosixFiles().SetCurrentDirectory(start));
  EXPECT_EQ(Note(read.settings), "");
  EXPECT_EQ(form().CampaignHistory(), "/srv/nightly/history.db") << "Run campaign's history file";
  EXPECT_EQ(TextToName(form().Edit1->text()), odd_name);
  EXPECT_EQ(form().Edit4->text().toStdString(), "/dev/ttyUSB0");
  EXPECT_EQ(form().PortLineSettings(), fast);
  EXPECT_EQ(workspace::check_tolerance, 32);
  EXPECT_TRUE(workspace::check_tolerance_fixed);
  EXPECT_EQ(form().Timer1->interval(), 20) << "the acquisition interval";
  EXPECT_FALSE(form().Timer1->isActive()) << "kept, not started";
  EXPECT_EQ(PosixFiles().CurrentDirectory(), work.path());
  Press(form().Button18);
  EXPECT_EQ(Form2->pos(), QPoint(0, 50)) << "Graphical view opens where the last one stood";

  // Written without a tolerance (a run started with --defaults), the file
  // keeps none.
  workspace::check_tolerance_fixed = false;
  ASSERT_TRUE(WriteKeptSettings(CurrentSettings(form(), *app)));
  EXPECT_EQ(ReadKeptSettings().settings.tolerance, std::nullopt);
}

// The size "Campaign results" last had goes into the file and comes back
// as the size the next one opens at; until a results window has had a size,
// none is kept.
TEST_F(KeptSettingsWindow, TheResultsWindowsSizeIsKept) {
  EXPECT_EQ(CurrentSettings(form(), *app).campaign_window, std::nullopt);
  form().SetCampaignSize(QSize(1000, 600));
  ASSERT_TRUE(WriteKeptSettings(CurrentSettings(form(), *app)));
  EXPECT_NE(ReadFile(SettingsFilePath()).find("[Windows]\ncampaign=1000 600\n"), std::string::npos)
      << ReadFile(SettingsFilePath());
  const KeptSettings read = ReadKeptSettings();
  EXPECT_EQ(read.settings.campaign_window, (WindowSize{1000, 600}));
  form().SetCampaignSize(QSize(1200, 800));
  EXPECT_EQ(Note(read.settings), "");
  EXPECT_EQ(form().CampaignSize(), QSize(1000, 600));
}

TEST_F(KeptSettingsWindow, WhatCannotBeUsedIsIgnoredAndNamedInTheStatusLine) {
  ASSERT_EQ(mkdir((config / "brunsvoll").c_str(), 0700), 0);
  config.Write("brunsvoll/brunsvoll.ini",
               "[Port]\nname=COM9\nsettings=baud=fast\n[Check]\ntolerance=-3\n"
               "[Acquisition]\ninterval=5\n[Files]\nfolder=" +
                   work.path() + "/gone\n[Odd]\nkey=1\n");
  const KeptSettings read = ReadKeptSettings();
  EXPECT_TRUE(read.writable);
  EXPECT_EQ(read.settings.port, "COM9");
  EXPECT_EQ(read.settings.tolerance, std::nullopt);
  EXPECT_EQ(read.note,
            "Settings ignored, as they are unknown or do not fit: Port/settings, "
            "Check/tolerance, Acquisition/interval, Odd/key (in " +
                SettingsFilePath() + ")");
  EXPECT_EQ(Note(read.settings),
            "the working folder " + work.path() + "/gone is gone, the program works in " + start);
  EXPECT_EQ(form().Edit4->text().toStdString(), "COM9");
  EXPECT_EQ(form().PortLineSettings(), LineSettings{});
  EXPECT_EQ(workspace::check_tolerance, 64);
  EXPECT_FALSE(workspace::check_tolerance_fixed);
  EXPECT_EQ(form().Timer1->interval(), kStartInterval) << "5 ms is shorter than the shortest";
}

TEST_F(KeptSettingsWindow, AFileThatCannotBeReadIsLeftAsItIs) {
  // A folder where the file should be.
  ASSERT_EQ(mkdir((config / "brunsvoll").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(SettingsFilePath().c_str(), 0700), 0);
  const KeptSettings read = ReadKeptSettings();
  EXPECT_FALSE(read.writable);
  EXPECT_EQ(read.settings, UserSettings{});
  EXPECT_EQ(read.note, "Settings ignored: " + SettingsFilePath() +
                           " is a folder, not a settings file (it is left as it is, and this "
                           "run's settings are not kept)");
  EXPECT_FALSE(WriteKeptSettings(CurrentSettings(form(), *app)));
  struct stat st {};
  ASSERT_EQ(stat(SettingsFilePath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace brunsvoll::testing
