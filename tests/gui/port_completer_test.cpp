// The "COM port" entry suggests the port links of the working folder.
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>

#include "app/portcompleter.h"
#include "tempdir.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using PortEntry = Workbench;

TEST_F(PortEntry, OffersTheLinksOfTheWorkingFolderWhenFocused) {
  InTempDir cwd;
  const TempDir& dir = cwd.dir;
  // A pseudo-terminal gives the link a real terminal device to point at. Both ends stay open until
  // the test has finished with the names, and the two closes at the end release them.
  int master = -1, slave = -1;
  char pts[256];
  ASSERT_EQ(openpty(&master, &slave, pts, nullptr, nullptr), 0);
  ASSERT_EQ(symlink(pts, (dir / "COM9").c_str()), 0);

  QLineEdit* edit = form().Edit4;
  ASSERT_NE(edit->completer(), nullptr);
  auto* completer = edit->findChild<PortCompleter*>();
  ASSERT_NE(completer, nullptr);
  // The link already exists here, so its absence shows that the names are not refreshed until the
  // entry gains focus.
  EXPECT_FALSE(completer->Names().contains(QStringLiteral("COM9")));
  QFocusEvent focus(QEvent::FocusIn);
  // sendEvent delivers the event before it returns, so the refreshed names can be read on the next
  // line without running the event loop.
  QApplication::sendEvent(edit, &focus);
  EXPECT_TRUE(completer->Names().contains(QStringLiteral("COM9")));
  EXPECT_EQ(edit->text().toStdString(), "COM7") << "suggestions never change the text";

  close(slave);
  close(master);
}

TEST_F(PortEntry, OffersANetworkPortTheEntryHoldsAndThoseConnected) {
  QLineEdit* edit = form().Edit4;
  auto* completer = edit->findChild<PortCompleter*>();
  ASSERT_NE(completer, nullptr);
  edit->setText(QStringLiteral("rfc2217://lab-pi:4001"));  // as the kept settings put it
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(edit, &focus);
  EXPECT_TRUE(completer->Names().contains(QStringLiteral("rfc2217://lab-pi:4001")));
  completer->Remember(QStringLiteral("socket://lab-pi:4002"));
  // With the text changed, the rfc2217 name is neither in the entry nor remembered, so the next
  // focus must drop it, while the remembered socket name must survive.
  edit->setText(QStringLiteral("COM7"));
  QApplication::sendEvent(edit, &focus);
  EXPECT_TRUE(completer->Names().contains(QStringLiteral("socket://lab-pi:4002")));
  EXPECT_FALSE(completer->Names().contains(QStringLiteral("rfc2217://lab-pi:4001")))
      << "only those connected stay";
}

}  // namespace
}  // namespace brunsvoll::testing
