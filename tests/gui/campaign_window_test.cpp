// "Tools > Run campaign..." through the main window, against brunsvoll-board
// processes on pseudo-terminals: the dialog (Edit4's port by default), the
// progress dialog, the results window with its table, listing and charts,
// and the report the command line writes.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/campaigndialogs.h"
#include "app/campaignwindow.h"
#include "board_process.h"
#include "core/workspace.h"
#include "losing_ports.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

class CampaignWindowTest : public Workbench {
 protected:
  // Runs the menu item with the dialog answered by `choice`.
  CampaignWindow* RunCampaign(const CampaignChoice& choice) {
    dialogs.campaign_answers.push_back(choice);
    form().Runcampaign1->trigger();
    return form().findChild<CampaignWindow*>(QStringLiteral("CampaignResults"));
  }
  std::string Cell(CampaignWindow* w, int row, int column) {
    return w->table()->item(row, column)->text().toStdString();
  }
  static int Coloured(QWidget* widget, QRgb colour) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
  TempDir dir, board_dir;
};

TEST_F(CampaignWindowTest, RunsOnEdit4sPortAndShowsFailuresFirstWithTheirListingAndCharts) {
  BoardProcess board(board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"});
  form().Edit4->setText(QString::fromStdString(board.Port()));
  // A folder with a file that is no frame first, then the built-in frames.
  ASSERT_EQ(::mkdir((dir / "frames").c_str(), 0777), 0);
  dir.Write("frames/broken.bin", "\x33\x00\x00");
  CampaignWindow* w =
      RunCampaign({{dir / "frames", "constant", "edges"}, board.Port(), dir / "report"});
  ASSERT_EQ(dialogs.campaigns_shown.size(), 1u);
  EXPECT_EQ(dialogs.campaigns_shown[0].port, board.Port()) << "the port of \"COM port\"";
  EXPECT_EQ(dialogs.calls.back().kind, "progress");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(w->table()->rowCount(), 17);
  // Failures first, in the campaign's order: every frame fails by the
  // flipped bit, the frames out of range too (the fault is named), and the
  // file that is no frame comes last.
  EXPECT_EQ(Cell(w, 0, 1), "constant-im-1023");
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Cell(w, row, 3), "FAIL") << row;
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
  EXPECT_GT(Coloured(w->error_chart(), qRgb(0, 0, 255)), 100) << "bin 37's imaginary error";
  // A frame with a spectrum across every bin: the board's curve over the
  // exact one.
  w->table()->setCurrentCell(7, 1);
  EXPECT_EQ(Cell(w, 7, 1), "edge-ends");
  EXPECT_GT(Coloured(w->answer_chart(), qRgb(255, 0, 0)), 200);
  EXPECT_GT(Coloured(w->answer_chart(), qRgb(0, 0, 0)), 200);
  EXPECT_GT(Coloured(w->error_chart(), qRgb(255, 0, 0)), 100);
  EXPECT_GT(Coloured(w->error_chart(), qRgb(0, 0, 255)), 100);
  // Sorted by another column: by frame name.
  w->table()->sortItems(1, Qt::AscendingOrder);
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
  const int held = workspace::com_handle;
  ASSERT_GE(held, 0);
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->table()->rowCount(), 7);
  EXPECT_EQ(Cell(w, 0, 3), "PASS");
  EXPECT_EQ(workspace::com_handle, held) << "the connection stays";
  EXPECT_GE(::fcntl(held, F_GETFD), 0) << "and open";
}

TEST_F(CampaignWindowTest, AcquisitionOnTheSamePortLeavesTheBoardsAnswersToTheCampaign) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  form().Edit4->setText(QString::fromStdString(board.Port()));
  Press(form().Button4);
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
  ports.loss_at_write = {{0, 2}};
  form().SetPortLayer(ports);
  CampaignWindow* w = RunCampaign({{"constant"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->table()->rowCount(), 7);
  EXPECT_EQ(Cell(w, 0, 3), "PASS") << "its verdict stays";
  w->table()->setCurrentCell(0, 1);
  const std::string listing = w->listing()->toPlainText().toStdString();
  EXPECT_NE(listing.find("\ndiagnosis: none\ninput lost while the answer came: 2 overruns\n"),
            std::string::npos)
      << listing.substr(0, 400);
  w->table()->setCurrentCell(1, 1);
  EXPECT_EQ(w->listing()->toPlainText().toStdString().find("input lost"), std::string::npos);
  w->close();
  form().SetPortLayer(PosixPorts());
}

TEST_F(CampaignWindowTest, CancelStopsTheCampaignAndItsResultsSaySo) {
  BoardProcess board(board_dir, {"--no-link", "--fast"});
  dialogs.cancel_progress = true;
  CampaignWindow* w = RunCampaign({{"random:5000:1"}, board.Port(), dir / "report"});
  ASSERT_NE(w, nullptr);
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
  EXPECT_EQ(form().findChild<CampaignWindow*>(), nullptr);
  dialogs.campaign_answers.push_back(std::nullopt);
  form().Runcampaign1->trigger();
  EXPECT_EQ(dialogs.calls.back().kind, "campaign") << "Cancel: nothing more";
}

// The Qt dialogs themselves, offscreen, answered as a user would.
TEST_F(CampaignWindowTest, TheQtDialogsTakeTheChoicesAndCancelWhileTheWindowAnswers) {
  QTimer::singleShot(50, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>(QStringLiteral("CampaignSuites"))->setText("impulses  edges");
    d->findChild<QLineEdit*>(QStringLiteral("CampaignReport"))->setText("/tmp/r");
    static_cast<QDialog*>(d)->accept();
  });
  const auto choice = ExecCampaignDialog({{"constant"}, "COM7", "x"}, &form());
  ASSERT_TRUE(choice);
  EXPECT_EQ(*choice, (CampaignChoice{{"impulses", "edges"}, "COM7", "/tmp/r"}));

  int ticks = 0, cancels = 0;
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
        const bool done = cancels > 0 && std::chrono::steady_clock::now() - cancelled_at >
                                             std::chrono::milliseconds(100);
        return ProgressState{"3 of 9 frames", 3, 9, done};
      },
      [&] {
        ++cancels;
        cancelled_at = std::chrono::steady_clock::now();
      },
      &form());
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(cancels, 1);
  EXPECT_GT(ticks, 10) << "the event loop ran throughout";
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240))
      << "the dialog stays until the work has finished";
}

}  // namespace
}  // namespace brunsvoll::testing
