// "Tools > Run campaign..." through the main window, against brunsvoll-board
// processes on pseudo-terminals: the dialog (Edit4's port by default), the
// progress dialog, the results window with its table, listing and charts,
// and the report the command line writes.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <regex>

#include "app/campaigndialogs.h"
#include "app/campaignwindow.h"
#include "board_process.h"
#include "campaign/estimate.h"
#include "campaign/frames.h"
#include "core/workspace.h"
#include "losing_ports.h"
#include "ser2net.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

// Runs campaigns from the menu item with queued answers in place of the dialogs, and reads the
// results window as a user sees it. A test starts its board first, since the choice needs the
// board's port.
class CampaignWindowTest : public Workbench {
 protected:
  // Runs the menu item with the dialog answered by `choice`.
  CampaignWindow* RunCampaign(const CampaignChoice& choice) {
    // Queued before the trigger, because the menu item asks for its answer while trigger() runs.
    dialogs.campaign_answers.push_back(choice);
    form().Runcampaign1->trigger();
    // The campaign is over when trigger() returns, so the window can be looked up at once by its
    // object name. The result is null when no results window was made, and the tests check that
    // before using it.
    return form().findChild<CampaignWindow*>(QStringLiteral("CampaignResults"));
  }
  // Takes the row as displayed, so the same number means another frame once the table is sorted.
  // The cell must have an item.
  std::string Cell(CampaignWindow* w, int row, int column) {
    return w->table()->item(row, column)->text().toStdString();
  }
  // Counts the pixels of exactly this colour in the widget as drawn. The mask drops the alpha
  // byte, and pixels blended at the edge of a line do not count, so the tests ask for a minimum
  // and not for an exact number.
  static int Coloured(QWidget* widget, QRgb colour) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
  // Reports and input files go to the first folder; the second belongs to the board process, and
  // Transformed() reads the board's count from it.
  TempDir dir, board_dir;
};

TEST_F(CampaignWindowTest, RunsOnEdit4sPortAndShowsFailuresFirstWithTheirListingAndCharts) {
  // The board inverts bit 12 of the imaginary word of bin 37 in its answers. That bit weighs 2^12
  // = 4096, which gives the maximum error of 4096.00 at bin 37 expected below.
  BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  form().Edit4->setText(QString::fromStdString(board.Port()));
  // A folder with a file that is no frame first, then the built-in frames.
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  // Three bytes, where a frame on the line has 521: the file is listed but cannot be sent.
  dir.Write("frames/broken.bin", "\x33\x00\x00");
  CampaignWindow* w =
      RunCampaign({{dir / "frames", "constant", "edges"}, board.Port(), dir / "report"});
  ASSERT_EQ(dialogs.campaigns_shown.size(), 1u);
  EXPECT_EQ(dialogs.campaigns_shown[0].port, board.Port()) << "the port of \"COM port\"";
  EXPECT_EQ(dialogs.calls.back().kind, "progress");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  // One file from the folder, 7 constant frames and 9 edge frames.
  ASSERT_EQ(w->table()->rowCount(), 17);
  // Failures first, in the campaign's order: every frame fails by the
  // flipped bit, the frames out of range too (the fault is named), and the
  // file that is no frame comes last.
  EXPECT_EQ(Cell(w, 0, 1), "constant-im-1023");
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Cell(w, row, 3), "FAIL") << row;
    // The fault either is the whole diagnosis or follows another finding in the same cell, so both
    // forms are accepted.
    EXPECT_TRUE(Cell(w, row, 10).starts_with("flip-bit") ||
                Cell(w, row, 10).find("fault: flip-bit") != std::string::npos)
        << Cell(w, row, 10);
  }
  EXPECT_EQ(Cell(w, 16, 1), "broken.bin");
  EXPECT_EQ(Cell(w, 16, 3), "SKIPPED");
  EXPECT_EQ(Cell(w, 0, 4), "4096.00");
  EXPECT_EQ(Cell(w, 0, 5), "37");
  EXPECT_EQ(observer.statuses.back(),
            "Campaign totals: 17 frames, 0 passed, 16 failed, 0 no answer, 0 out of range, 1 "
            "skipped; report in " +
                dir / "report");
  // The selected frame: its listing and its two charts.
  w->table()->setCurrentCell(3, 1);
  const std::string listing = w->listing()->toPlainText().toStdString();
  EXPECT_TRUE(listing.starts_with("constant-255  FAIL\nFAIL max error 4096.00 at bin 37"))
      << listing;
  EXPECT_NE(listing.find("Board answer against the exact transform of the frame sent"),
            std::string::npos);
  EXPECT_NE(listing.find(" 37 "), std::string::npos);
  // The table's current cell decides what the listing and the charts show, so this reads the
  // charts of the frame selected above.
  EXPECT_GT(Coloured(w->error_chart(), qRgb(0, 0, 255)), 100) << "bin 37's imaginary error";
  // A frame with a spectrum across every bin: the board's curve over the
  // exact one.
  w->table()->setCurrentCell(7, 1);
  // The seven constant frames fill rows 0 to 6, so row 7 is the first of the edges.
  EXPECT_EQ(Cell(w, 7, 1), "edge-ends");
  EXPECT_GT(Coloured(w->answer_chart(), qRgb(255, 0, 0)), 200);
  EXPECT_GT(Coloured(w->answer_chart(), qRgb(0, 0, 0)), 200);
  EXPECT_GT(Coloured(w->error_chart(), qRgb(255, 0, 0)), 100);
  EXPECT_GT(Coloured(w->error_chart(), qRgb(0, 0, 255)), 100);
  // The top: the verdict, the suites' totals, the diagnoses; a diagnosis
  // chosen shows its first frame.
  EXPECT_EQ(w->verdict()->text().toStdString(),
            "FAIL: 17 of 17 frames did not pass (16 failed, 1 not sent)");
  // The suites keep the order in which they were given: the folder, constant, edges.
  ASSERT_EQ(w->suites()->rowCount(), 3);
  EXPECT_EQ(w->suites()->item(2, 0)->text().toStdString(), "edges");
  EXPECT_EQ(w->suites()->item(2, 3)->text().toStdString(), "9") << "edges: 9 failed";
  // Frames with the same diagnosis share a row: 16 for the flipped bit, and one row for the
  // skipped file.
  ASSERT_EQ(w->diagnoses()->rowCount(), 2);
  EXPECT_EQ(w->diagnoses()->item(0, 1)->text().toStdString(), "16");
  EXPECT_EQ(w->diagnoses()->item(0, 2)->text().toStdString(),
            "flip-bit: bit 12 of bin 37's imaginary word");
  EXPECT_EQ(w->diagnoses()->item(1, 0)->text().toStdString(), "SKIPPED");
  w->diagnoses()->setCurrentCell(1, 2);
  // Choosing a diagnosis moves the current row of the frame table, so the row is asked for here
  // and not assumed.
  EXPECT_EQ(Cell(w, w->table()->currentRow(), 1), "broken.bin");
  EXPECT_TRUE(w->listing()->toPlainText().startsWith(QStringLiteral("broken.bin  SKIPPED")));
  // Sorted by another column: by frame name.
  w->table()->sortItems(1, Qt::AscendingOrder);
  // Sorting by name drops the order by verdict, so the skipped file moves from the last row to the
  // first. In the next row, constant--1 leads the constants because a minus sorts before a digit.
  EXPECT_EQ(Cell(w, 0, 1), "broken.bin");
  EXPECT_EQ(Cell(w, 1, 1), "constant--1");
  // The report of the command line.
  EXPECT_NE(ReadFile(dir / "report/summary.txt")
                .find("totals: 17 frames, 0 passed, 16 failed, 0 no answer, 0 out of range"),
            std::string::npos);
  EXPECT_TRUE(Exists(dir / "report/frames/00004-constant-255.answer"));
}

TEST_F(CampaignWindowTest, ThePortTheWindowHoldsIsUsedThroughItsConnection) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  form().Edit4->setText(QString::fromStdString(board.Port()));
  Press(form().Button4);
  ASSERT_TRUE(form().Port().IsOpen());
  // The address identifies the connection: if the campaign closed the port and the window opened
  // it again, the comparison below could tell.
  const Line* held = &form().Port().line();
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->table()->rowCount(), 7);
  EXPECT_EQ(Cell(w, 0, 3), "PASS");
  EXPECT_EQ(&form().Port().line(), held) << "the connection stays";
  // F_GETFD fails with -1 on a closed descriptor, so any other result means that the line is still
  // open.
  EXPECT_GE(::fcntl(held->WaitFd(), F_GETFD), 0) << "and open";
}

TEST_F(CampaignWindowTest, ANetworkPortTheWindowHoldsIsUsedThroughItsConnection) {
  if (!HaveSer2net()) GTEST_SKIP() << "ser2net is not installed (./dev.sh installs it)";
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // The server offers the board's pseudo-terminal over the network, and the window connects to the
  // server's name instead of the board's port.
  Ser2net server(dir, {{true, board.Port()}});
  ASSERT_TRUE(server.Listening()) << server.Output();
  form().Edit4->setText(QString::fromStdString(server.Name()));
  Press(form().Button4);
  ASSERT_TRUE(form().Port().IsOpen()) << (dialogs.details.empty() ? "" : dialogs.details[0]);
  const Line* held = &form().Port().line();
  // A second connection would be told the device is in use: the campaign
  // runs through the window's.
  CampaignWindow* w = RunCampaign({{"constant"}, server.Name(), dir / "report"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->table()->rowCount(), 7);
  // Each answer has to come back through the server and the connection the window already had.
  for (int row = 0; row < 7; ++row) EXPECT_EQ(Cell(w, row, 3), "PASS") << row;
  EXPECT_EQ(&form().Port().line(), held) << "the connection stays";
  // The label still shows the network name with the line settings, so the campaign left the
  // window's view of its port alone.
  EXPECT_EQ(form().PortLabel1->text().toStdString(), server.Name() + " \u00b7 19200 8N1");
}

TEST_F(CampaignWindowTest, AcquisitionOnTheSamePortLeavesTheBoardsAnswersToTheCampaign) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  form().Edit4->setText(QString::fromStdString(board.Port()));
  Press(form().Button4);
  // From here the ticks and the campaign want the same input. Bytes listed by a tick would be
  // missing from an answer, and that frame would not pass.
  Press(form().Button6);  // "Start Acq": the window takes the port's input as it comes
  ASSERT_TRUE(form().Timer1->isActive());
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->table()->rowCount(), 7);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(Cell(w, row, 3), "PASS") << Cell(w, row, 1);
  EXPECT_TRUE(form().Timer1->isActive()) << "acquisition goes on after the campaign";
}

// The driver's count of lost input is the test's (a pseudo-terminal keeps
// none); the board and its line are real.
TEST_F(CampaignWindowTest, TheListingOfAFrameWhoseAnswerLostInputSaysSo) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  LosingPorts ports;
  // Two overruns are counted at write 0, which is the first frame; the later frames lose nothing.
  ports.loss_at_write = {{0, 2}};
  // Declared after the ports it refers to, so it is destroyed before them.
  WindowPorts use_ports(form(), ports);
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->table()->rowCount(), 7);
  // The answer itself arrived whole, and a counted loss alone does not turn a pass into a failure;
  // it is only reported.
  EXPECT_EQ(Cell(w, 0, 3), "PASS") << "its verdict stays";
  w->table()->setCurrentCell(0, 1);
  const std::string listing = w->listing()->toPlainText().toStdString();
  EXPECT_NE(listing.find("\ndiagnosis: none\ninput lost while the answer came: 2 overruns\n"),
            std::string::npos)
      << listing.substr(0, 400);
  // The next frame must not inherit the count: the loss belongs to the answer during which it
  // happened.
  w->table()->setCurrentCell(1, 1);
  EXPECT_EQ(w->listing()->toPlainText().toStdString().find("input lost"), std::string::npos);
  w->close();
}

TEST_F(CampaignWindowTest, WithAHistoryTheTableSaysWhatChangedSinceTheLastRun) {
  setenv("SQLITE_TMPDIR", dir.path().c_str(), 1);  // before SQLite's first use here
  // The two boards run at the same time, so the second needs a folder of its own.
  TempDir faulty_dir;
  BoardProcess good(board_dir, {"--no-link", "--fast"});
  BoardProcess faulty(faulty_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  const std::string history = dir / "nightly.db";
  // The history file does not exist yet. With no earlier run to compare with, each frame is new
  // and its "first failed" cell stays empty.
  CampaignWindow* first = RunCampaign({{"constant"}, good.Port(), dir / "r1", history, "build 1"});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Cell(first, 0, 11), "new frame");
  EXPECT_EQ(Cell(first, 0, 12), "");
  // The lookup after the next run goes by object name, and with two such windows it could return
  // this one.
  delete first;
  EXPECT_NE(observer.statuses.back().find("; since the last run: none in the history " + history +
                                          "; 7 new frames"),
            std::string::npos)
      << observer.statuses.back();
  CampaignWindow* w = RunCampaign({{"constant"}, faulty.Port(), dir / "r2", history, "build 2"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(dialogs.campaigns_shown.back().history, history) << "the dialog keeps the file";
  // What the dialog was opened with, not what it was answered: the second run is offered the label
  // of the first before "build 2" is given.
  EXPECT_EQ(dialogs.campaigns_shown.back().label, "build 1");
  // The history adds columns 11 and 12 at the end, so the numbers of the other columns hold with
  // and without it.
  ASSERT_EQ(w->table()->columnCount(), 13);
  EXPECT_EQ(w->table()->horizontalHeaderItem(11)->text().toStdString(), "since last");
  EXPECT_EQ(w->table()->horizontalHeaderItem(12)->text().toStdString(), "first failed");
  ASSERT_EQ(w->table()->rowCount(), 7);
  for (int row = 0; row < 7; ++row) {
    // The same seven frames passed on the good board, which is what makes their failure new; the
    // label of this run is then their first failure.
    EXPECT_EQ(Cell(w, row, 11), "newly failing") << row;
    EXPECT_EQ(Cell(w, row, 12), "build 2") << row;
  }
  // Only the start of the bracket is compared, since what follows the label is not fixed by the
  // test.
  EXPECT_NE(observer.statuses.back().find("; since the last run (build 1, "), std::string::npos)
      << observer.statuses.back();
  EXPECT_NE(observer.statuses.back().find("): 7 newly failing, 0 fixed"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "r2/results.csv").find(",newly failing,build 2\n"), std::string::npos);

  // A history that cannot be used: said before anything is sent.
  const int before = Transformed(board_dir);
  // The folder itself is given as the history. The port is the good board's, so nothing but the
  // history can stop this run.
  dialogs.campaign_answers.push_back(
      CampaignChoice{{"constant"}, good.Port(), dir / "r3", dir.path()});
  form().Runcampaign1->trigger();
  EXPECT_EQ(dialogs.calls.back(), (DialogCall{"message", "Error", "Campaign not run"}));
  EXPECT_EQ(dialogs.details.back(), "cannot use the history " + dir.path() + ": it is a folder");
  // The board's own count has not moved, so the refusal came before the first frame; the report
  // folder was not made either.
  EXPECT_EQ(Transformed(board_dir), before);
  EXPECT_FALSE(Exists(dir / "r3"));
}

TEST_F(CampaignWindowTest, CancelStopsTheCampaignAndItsResultsSaySo) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  // The progress dialog is answered with Cancel. The suite of 5000 frames is long enough that the
  // run cannot be over by then.
  dialogs.cancel_progress = true;
  CampaignWindow* w = RunCampaign({{"random:5000:1"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  // The frames not reached get no row, so the table is shorter than the suite.
  EXPECT_LT(w->table()->rowCount(), 5000);
  EXPECT_NE(observer.statuses.back().find("(stopped)"), std::string::npos)
      << observer.statuses.back();
  EXPECT_NE(ReadFile(dir / "report/summary.txt").find("stopped by the user"), std::string::npos);
}

TEST_F(CampaignWindowTest, APortThatCannotBeOpenedIsAMessageWithTheReason) {
  dialogs.campaign_answers.push_back(CampaignChoice{{"constant"}, dir / "no-port", dir / "r"});
  form().Runcampaign1->trigger();
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back(), (DialogCall{"message", "Error", "Campaign not run"}));
  EXPECT_EQ(dialogs.details.back(), "cannot open the port " + dir / "no-port" +
                                        ": Failure to open COM port: No such file or directory");
  // Looked up by type alone, so a results window under any name would be found.
  EXPECT_EQ(form().findChild<CampaignWindow*>(), nullptr);
  // An empty answer stands for Cancel: the campaign dialog is then the last call, with neither
  // progress nor message after it.
  dialogs.campaign_answers.push_back(std::nullopt);
  form().Runcampaign1->trigger();
  EXPECT_EQ(dialogs.calls.back().kind, "campaign") << "Cancel: nothing more";
}

// The dialog's line of figures, as the window makes it: the frames of the
// suites and the run's time at the port's line rate, (521 + 1024) bytes a
// frame at ten bits a byte; or why the suites cannot be run.
TEST_F(CampaignWindowTest, TheDialogShowsTheFramesAndTheRunsTimeAtTheLineRate) {
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  const auto frame = campaign::FrameByName("cos-1-1000");
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    dir.Write(std::string("frames/") + name, std::string(frame->begin(), frame->end()));
  // Counted as a frame but not in the time: 3 * 0.805 s is about 2 s for the four files.
  dir.Write("frames/broken.bin", "\x33\x00\x00");
  // Each entry stands for one state of the suites field and yields one estimate. With the one made
  // for the defaults as the dialog opens, that gives five.
  dialogs.suites_typed = {{"constant"}, {"impulse"}, {dir / "frames"}, {}};
  form().Runcampaign1->trigger();  // no answer queued: cancelled
  ASSERT_EQ(dialogs.estimates_shown.size(), 5u);
  // A frame takes 1545 * 10 / 19200 = 0.8046875 s, and 337 of them take 271.2 s, which is 4 min 31
  // s.
  EXPECT_EQ(dialogs.estimates_shown[0], "337 frames, about 4 min 31 s at 19200 baud")
      << "the default suites";
  EXPECT_EQ(dialogs.estimates_shown[1], "7 frames, about 6 s at 19200 baud");
  // Found at position 0 means that the text starts with this; the rest of the message is left
  // open.
  EXPECT_EQ(dialogs.estimates_shown[2].rfind("no built-in suite is called impulse", 0), 0u)
      << "the error the run would stop at: " << dialogs.estimates_shown[2];
  EXPECT_EQ(dialogs.estimates_shown[3],
            "4 frames (1 skipped: not frames), about 2 s at 19200 baud");
  EXPECT_EQ(dialogs.estimates_shown[4], "no suite given");
  // At 115200 baud a frame takes 0.134 s, so 337 frames need 45 s and 100000 need 13411 s, shown
  // as 3 h 44 min.
  dialogs.settings_answers.push_back(LineSettings{115200, 8, Parity::kNone, 1, FlowControl::kNone});
  form().Portsettings1->trigger();
  dialogs.suites_typed = {{"random:100000:1"}};
  dialogs.estimates_shown.clear();
  form().Runcampaign1->trigger();
  EXPECT_EQ(dialogs.estimates_shown,
            (std::vector<std::string>{"337 frames, about 45 s at 115200 baud",
                                      "100000 frames, about 3 h 44 min at 115200 baud"}));
}

// The progress dialog says how long the rest takes: at the line rate before
// the first answer, then from the pace so far, as brunsvoll-sweep's bar does.
TEST_F(CampaignWindowTest, TheProgressDialogShowsTheTimeLeft) {
  BoardProcess board(board_dir, {"--no-link"});  // at the line rate: 0.53 s an answer
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  const std::vector<std::string>& texts = dialogs.progress_texts;
  ASSERT_GE(texts.size(), 3u);
  // Before the first answer the line rate gives 7 * 0.805 = 5.6 s, rounded to 6.
  EXPECT_EQ(texts.front(), "0 of 7 frames: 0 passed, 0 failed; about 6 s left");
  EXPECT_EQ(texts.back(), "7 of 7 frames: 7 passed, 0 failed") << "finished: nothing left";
  // The \1 repeats the first number, so the frames passed must equal the frames done. A text
  // without a time, or with one of two digits, does not match.
  const std::regex running(R"(([1-6]) of 7 frames: \1 passed, 0 failed; about ([0-9]) s left)");
  int seen = 0;
  // The first and the last text are checked above, so the loop takes only those between them.
  for (std::size_t i = 1; i + 1 < texts.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(texts[i], m, running)) continue;
    ++seen;
    // About 0.53 s for each frame left, however the machine's load bends it.
    EXPECT_LE(std::stoi(m[2]), (7 - std::stoi(m[1])) * 2) << texts[i];
  }
  EXPECT_GE(seen, 1) << "a text while the frames ran, with the time left";
}

// The Qt dialogs themselves, offscreen, answered as a user would.
TEST_F(CampaignWindowTest, TheQtDialogsTakeTheChoicesAndCancelWhileTheWindowAnswers) {
  // Set before the dialog opens, because the call below returns only when the dialog is closed;
  // the timer fires in the dialog's own event loop.
  QTimer::singleShot(50, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    // Two blanks between the names: the choice must still hold two suites, with no empty one
    // between them.
    d->findChild<QLineEdit*>(QStringLiteral("CampaignSuites"))->setText("impulses  edges");
    d->findChild<QLineEdit*>(QStringLiteral("CampaignReport"))->setText("/tmp/r");
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("CampaignHistory"))->text().toStdString(),
              "kept.db");
    d->findChild<QLineEdit*>(QStringLiteral("CampaignHistory"))->setText("/srv/nightly.db");
    d->findChild<QLineEdit*>(QStringLiteral("CampaignLabel"))->setText("build 418");
    d->findChild<QCheckBox*>(QStringLiteral("CampaignBitExact"))->setChecked(true);
    static_cast<QDialog*>(d)->accept();
  });
  const auto choice = ExecCampaignDialog({{"constant"}, "COM7", "x", "kept.db"}, {}, &form());
  ASSERT_TRUE(choice);
  // The port was not edited, so it comes back as it went in; every other field carries what was
  // typed or ticked above.
  EXPECT_EQ(*choice,
            (CampaignChoice{
                {"impulses", "edges"}, "COM7", "/tmp/r", "/srv/nightly.db", "build 418", true}));

  int ticks = 0, cancels = 0;
  // Stands for the rest of the program: its ticks continue only while the progress dialog lets the
  // event loop run.
  QTimer other;
  QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
  other.start(10);
  QTimer::singleShot(150, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>(QStringLiteral("CampaignCancel"))->click();
  });
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point cancelled_at{};
  const bool cancelled = ExecProgressDialog(
      "Run campaign",
      [&] {
        // Plays work that needs another 100 ms to stop after Cancel. Until a cancel has come,
        // cancelled_at holds no useful time, so the count is tested first.
        const bool done = cancels > 0 && std::chrono::steady_clock::now() - cancelled_at >
                                             std::chrono::milliseconds(100);
        return ProgressState{"3 of 9 frames", 3, 9, done};
      },
      [&] {
        ++cancels;
        cancelled_at = std::chrono::steady_clock::now();
      },
      &form());
  // The result says that the user cancelled, although the dialog was closed by the work reporting
  // itself done.
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(cancels, 1);
  // A 10 ms timer over some 250 ms could tick about 25 times; asking for more than 10 leaves room
  // for a slow machine.
  EXPECT_GT(ticks, 10) << "the event loop ran throughout";
  // The click comes after 150 ms and the work ends 100 ms later, 250 ms in all; the bound leaves
  // 10 ms for timers that fire early.
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240))
      << "the dialog stays until the work has finished";
}

// The Qt dialog's line of figures: shown as it opens, and again once typing
// in the suites pauses, not at every key.
TEST_F(CampaignWindowTest, TheQtDialogCountsTheSuitesAgainOnceTypingPauses) {
  campaign::RunEstimate figures("", 19200);
  int estimates = 0;
  // Wraps the real figures to count how often the dialog asks for them.
  const CampaignEstimate estimate = [&](const std::vector<std::string>& suites) {
    ++estimates;
    return figures.Text(suites);
  };
  QLabel* label = nullptr;
  QLineEdit* suites = nullptr;
  std::string at_open, while_typing, after_pause;
  int while_typing_estimates = 0;
  QTimer::singleShot(50, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    label = d->findChild<QLabel*>(QStringLiteral("CampaignEstimate"));
    suites = d->findChild<QLineEdit*>(QStringLiteral("CampaignSuites"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(suites, nullptr);
    at_open = label->text().toStdString();
    // The keys go in at the cursor, so it is put behind "constant" to add a second name.
    suites->setCursorPosition(suites->text().size());
    for (const QChar c : QStringLiteral(" edges")) suites->insert(QString(c));  // key by key
    while_typing = label->text().toStdString();
    // Both values are taken before control returns to the event loop, so no timer of the dialog
    // can have fired between the keys.
    while_typing_estimates = estimates;
    // Waits 300 ms beyond the dialog's own pause, so that its second estimate is in the label
    // before it is read. The pointer d is copied, since the outer function has returned by the
    // time this runs.
    QTimer::singleShot(kEstimatePauseMs + 300, [&, d] {
      after_pause = label->text().toStdString();
      static_cast<QDialog*>(d)->accept();
    });
  });
  const auto choice = ExecCampaignDialog({{"constant"}, "COM7", "x"}, estimate, &form());
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->suites, (std::vector<std::string>{"constant", "edges"}));
  EXPECT_EQ(at_open, "7 frames, about 6 s at 19200 baud");
  EXPECT_EQ(while_typing, at_open) << "not yet counted while the keys come";
  EXPECT_EQ(while_typing_estimates, 1);
  const std::size_t edges = campaign::EdgeNames().size();
  // 0.8046875 s is the time of one frame at 19200 baud, (521 + 1024) * 10 / 19200, and the 7 are
  // the constant frames.
  EXPECT_EQ(after_pause, std::to_string(7 + edges) + " frames, about " +
                             campaign::DurationText((7.0 + edges) * 0.8046875) + " at 19200 baud");
  // Six keys were inserted, but only the pause after the last of them led to a new count.
  EXPECT_EQ(estimates, 2) << "once when opened, once after the pause";
}

}  // namespace
}  // namespace brunsvoll::testing
