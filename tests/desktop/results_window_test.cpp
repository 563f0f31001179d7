// "Campaign results" on a laptop's 1366 x 768 screen under a window manager
// (Xvfb and openbox): the workbench's windows in this process on the
// session's display, a campaign run through the menu against
// brunsvoll-board. The window's frame lies within the screen, every column
// of the check's listing and of the frames' table shows without scrolling,
// and the window opens again at the size it was given.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "app/campaignwindow.h"
#include "board_process.h"
#include "core/application.h"
#include "tempdir.h"
#include "workbench.h"
#include "xsession.h"

namespace brunsvoll::testing {
namespace {

constexpr int kScreenWidth = 1366, kScreenHeight = 768;
constexpr char kTitle[] = "Campaign results";

XSession* g_session = nullptr;  // the display the QApplication runs on; none without the tools

// The whole screen as the X server shows it, frames and all, saved as
// NAME.png where BRUNSVOLL_SCREENSHOTS names a folder (taken through Qt, on
// the session's display, so that no other tool is needed).
void Screenshot(const std::string& name) {
  const QByteArray folder = qgetenv("BRUNSVOLL_SCREENSHOTS");
  if (folder.isEmpty()) return;
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  screen.save(&buffer, "PNG");
  QFile file(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name) +
             QStringLiteral(".png"));
  if (file.open(QIODevice::WriteOnly)) file.write(png);
}

// Lets the window and the window manager do their work for `ms`.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class ResultsWindow : public Workbench {
 protected:
  void SetUp() override {
    if (!g_session) GTEST_SKIP() << XSession::MissingTool() << " is not installed";
    ASSERT_TRUE(g_session->Up()) << "Xvfb with openbox did not come up";
  }
  // Runs the campaign through the menu and waits until the window manager
  // has framed its results window and left it where it is.
  CampaignWindow* RunCampaign(const std::vector<std::string>& suites) {
    // One results window at a time: the one before is closed first.
    for (CampaignWindow* open : form().findChildren<CampaignWindow*>()) open->close();
    Settle(200);
    EXPECT_TRUE(g_session->WaitUntilGone(kTitle));
    dialogs.campaign_answers.push_back(CampaignChoice{suites, board.Port(), dir / "report"});
    form().Runcampaign1->trigger();
    const auto windows = form().findChildren<CampaignWindow*>(QStringLiteral("CampaignResults"));
    if (windows.isEmpty()) return nullptr;
    CampaignWindow* w = windows.back();
    XGeometry last{-1, -1, -1, -1};
    for (int i = 0; i < 100; ++i) {
      Settle(100);
      const auto ids = g_session->WaitForWindows(kTitle, 1, std::chrono::milliseconds(0));
      if (ids.empty()) continue;
      x_window = ids.back();
      const XGeometry g = g_session->Geometry(x_window);
      if (g_session->Frame(x_window).top > 0 && g.x == last.x && g.y == last.y &&
          g.width == last.width && g.height == last.height)
        break;
      last = g;
    }
    return w;
  }
  void ExpectFrameOnScreen() {
    const XGeometry g = g_session->Geometry(x_window);
    const XFrame f = g_session->Frame(x_window);
    EXPECT_GT(f.top, 0) << "framed by the window manager";
    EXPECT_GE(g.x - f.left, 0);
    EXPECT_GE(g.y - f.top, 0) << "the title bar is on the screen";
    EXPECT_LE(g.x + g.width + f.right, kScreenWidth);
    EXPECT_LE(g.y + g.height + f.bottom, kScreenHeight) << "the bottom is on the screen";
  }

  TempDir dir, board_dir;
  BoardProcess board{board_dir, {"--no-link", "--fast", "--flip-bit", "37:im:12"}};
  XWindow x_window = 0;
};

TEST_F(ResultsWindow, OnA1366By768ScreenItFitsAndShowsEveryColumnWithoutScrolling) {
  CampaignWindow* w = RunCampaign({"constant", "impulse-5-1", "edges"});
  ASSERT_NE(w, nullptr);
  ASSERT_NE(x_window, 0u) << "the window manager shows the window";
  Screenshot("campaign-results-1366x768");
  ExpectFrameOnScreen();

  // The check's listing of the selected frame: the widest of its column
  // lines, the bin lines' header, fits the listing's width.
  const QPlainTextEdit* listing = w->listing();
  const std::string text = listing->toPlainText().toStdString();
  const std::size_t head_at = text.find("  k  board re");
  ASSERT_NE(head_at, std::string::npos) << text.substr(0, 300);
  const QString head =
      QString::fromStdString(text.substr(head_at, text.find('\n', head_at) - head_at));
  EXPECT_EQ(head.size(), 75);
  EXPECT_LE(listing->fontMetrics().horizontalAdvance(head),
            listing->viewport()->width() - 2 * listing->document()->documentMargin())
      << "the error columns are in view";
  EXPECT_EQ(listing->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
  // A bin line is one line of the listing, not wrapped.
  const QTextBlock bin = listing->document()->findBlockByNumber(
      static_cast<int>(std::count(text.begin(), text.begin() + head_at, '\n')) + 1);
  EXPECT_EQ(bin.layout()->lineCount(), 1) << bin.text().toStdString();

  // The frames' table: one row number, and every column's head in view.
  const QTableWidget* table = w->table();
  EXPECT_FALSE(table->verticalHeader()->isVisible()) << "the # column is the row number";
  const QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < table->columnCount(); ++c) {
    EXPECT_GE(header->sectionViewportPosition(c), 0) << c;
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
              table->viewport()->width())
        << table->horizontalHeaderItem(c)->text().toStdString();
    EXPECT_GT(header->sectionSize(c), 20) << c;
  }
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);

  // The top says what the run came to, as the report's page does.
  EXPECT_EQ(w->verdict()->text().toStdString().rfind("FAIL: ", 0), 0u);
  EXPECT_GT(w->verdict()->visibleRegion().boundingRect().height(), 0) << "and it is in view";
  ASSERT_GE(w->diagnoses()->rowCount(), 1);
  EXPECT_EQ(w->diagnoses()->item(0, 2)->text().toStdString(),
            "flip-bit: bit 12 of bin 37's imaginary word");
  ASSERT_EQ(w->suites()->rowCount(), 3);
  EXPECT_EQ(w->suites()->item(1, 0)->text().toStdString(), "impulse-5-1");
  // The charts show whole under the listing's neighbour.
  EXPECT_GE(w->error_chart()->height(), w->error_chart()->minimumHeight());
  EXPECT_GT(w->error_chart()->visibleRegion().boundingRect().height(),
            w->error_chart()->height() - 2);
}

// The size the user gives the window is the one it opens at next, and the
// main window keeps it (for the settings file); a size larger than the
// screen opens as large as the screen allows.
TEST_F(ResultsWindow, ItOpensAgainAtTheSizeItWasGivenWithinTheScreen) {
  ASSERT_NE(RunCampaign({"constant"}), nullptr);
  ASSERT_NE(x_window, 0u);
  g_session->Tool({"wmctrl", "-i", "-r", std::to_string(x_window), "-e", "0,30,40,1000,600"});
  Settle(1000);
  ASSERT_TRUE(form().CampaignSize().has_value()) << "the window manager's resize is kept";
  EXPECT_EQ(*form().CampaignSize(), QSize(1000, 600));
  ASSERT_NE(RunCampaign({"constant"}), nullptr);
  XGeometry g = g_session->Geometry(x_window);
  EXPECT_EQ(g.width, 1000);
  EXPECT_EQ(g.height, 600);
  ExpectFrameOnScreen();

  form().SetCampaignSize(QSize(1900, 1200));  // kept on a larger screen
  ASSERT_NE(RunCampaign({"constant"}), nullptr);
  ExpectFrameOnScreen();
  g = g_session->Geometry(x_window);
  const XFrame f = g_session->Frame(x_window);
  EXPECT_EQ(g.width + f.left + f.right, kScreenWidth) << "as wide as the screen allows";
  EXPECT_EQ(g.height + f.top + f.bottom, kScreenHeight);
}

}  // namespace
}  // namespace brunsvoll::testing

// The session first, then Qt on its display.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::unique_ptr<brunsvoll::testing::XSession> session;
  if (brunsvoll::testing::XSession::MissingTool().empty()) {
    session = std::make_unique<brunsvoll::testing::XSession>(brunsvoll::testing::kScreenWidth,
                                                             brunsvoll::testing::kScreenHeight);
    brunsvoll::testing::g_session = session.get();
    qputenv("DISPLAY", QByteArray::fromStdString(session->display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QApplication::setApplicationName(QString::fromLatin1(brunsvoll::Application::kTitle));
  QApplication app(argc, argv);
  const int status = RUN_ALL_TESTS();
  return status;
}
