// The program's own Qt dialogs: the port settings dialog's fields, and each
// new dialog of QtDialogs shown modally and answered as a user would.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "app/portsettingsdialog.h"
#include "app/qtdialogs.h"
#include "tempdir.h"
#include "ui/names.h"
#include "workbench.h"

namespace brunsvoll::testing {
namespace {

using QtDialogsTest = Workbench;

// Runs `answer` on the modal dialog once it is shown.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> answer) {
  // The caller queues this before it opens the dialog. The dialog call then blocks in its own
  // event loop, where the timer fires and finds the dialog as the active modal widget. The answer
  // is captured by value because WhenShown has returned by then.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no modal dialog of the expected kind";
    answer(dialog);
  });
}

TEST_F(QtDialogsTest, ThePortSettingsDialogShowsAndReturnsEveryField) {
  // The dialog is built but not run, so its fields can be read and set directly, with no event
  // loop.
  PortSettingsDialog start(LineSettings{}, &form());
  EXPECT_EQ(start.windowTitle().toStdString(), "Port settings");
  ASSERT_EQ(start.BaudRate->count(), static_cast<int>(std::size(kStandardBauds)));
  EXPECT_EQ(start.BaudRate->itemText(0).toStdString(), "1200");
  EXPECT_EQ(start.BaudRate->itemText(start.BaudRate->count() - 1).toStdString(), "921600");
  EXPECT_EQ(start.BaudRate->currentText().toStdString(), "19200");
  EXPECT_EQ(start.DataBits->currentText().toStdString(), "8");
  EXPECT_EQ(start.ParityBox->currentText().toStdString(), "None");
  EXPECT_EQ(start.StopBits->currentText().toStdString(), "1");
  EXPECT_EQ(start.FlowControlBox->currentText().toStdString(), "None");
  EXPECT_EQ(start.Settings(), LineSettings{});

  // Each field differs from its default, so a field that is not shown or not returned is noticed.
  const LineSettings other{74880, 5, Parity::kOdd, 2, FlowControl::kXonXoff};
  PortSettingsDialog shown(other, &form());
  EXPECT_EQ(shown.BaudRate->currentText().toStdString(), "74880") << "a rate of no list";
  EXPECT_EQ(shown.FlowControlBox->currentText().toStdString(), "XON/XOFF");
  EXPECT_EQ(shown.Settings(), other);
  // Sets the fields by index and so pins the order of the entries: parity 2 is even, flow control
  // 1 is RTS/CTS. The three untouched fields must come back unchanged.
  shown.ParityBox->setCurrentIndex(2);
  shown.FlowControlBox->setCurrentIndex(1);
  EXPECT_EQ(shown.Settings(), (LineSettings{74880, 5, Parity::kEven, 2, FlowControl::kRtsCts}));

  QPushButton* ok = shown.Buttons->button(QDialogButtonBox::Ok);
  const struct {
    const char* name;
    const char* typed;
    bool accepted;
  } rates[] = {
      {"a rate of no list", "250000", true}, {"a listed rate", "921600", true},
      {"below the span", "12", false},       {"above the span", "4000001", false},
      {"nothing typed", "", false},          {"the lowest", "50", true},
  };
  // One dialog takes all the rates in turn. The last row, 50, follows three refused ones, so it
  // also shows that OK is enabled again once the rate is acceptable.
  for (const auto& r : rates) {
    shown.BaudRate->setEditText(QString::fromLatin1(r.typed));
    EXPECT_EQ(ok->isEnabled(), r.accepted) << r.name;
    // Settings() is empty for a refused rate, in step with the disabled OK button.
    EXPECT_EQ(shown.Settings().has_value(), r.accepted) << r.name;
  }
}

TEST_F(QtDialogsTest, PortSettingsAnswersOkWithTheFieldsAndNothingForCancel) {
  QtDialogs qt;
  WhenShown<PortSettingsDialog>([](PortSettingsDialog* d) {
    EXPECT_TRUE(d->isModal());
    d->BaudRate->setEditText(QStringLiteral("115200"));
    d->StopBits->setCurrentIndex(1);
    d->Buttons->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(qt.PortSettings(LineSettings{}),
            (LineSettings{115200, 8, Parity::kNone, 2, FlowControl::kNone}));
  WhenShown<PortSettingsDialog>([](PortSettingsDialog* d) {
    // Changes a field before cancelling, so the test shows that the edit is dropped and not
    // returned.
    d->BaudRate->setEditText(QStringLiteral("9600"));
    d->Buttons->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(qt.PortSettings(LineSettings{}), std::nullopt);
}

TEST_F(QtDialogsTest, AMessageWithADetailShowsItAsTheInformativeText) {
  QtDialogs qt;
  WhenShown<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Error");
    EXPECT_EQ(box->text().toStdString(), "FileOpen error");
    EXPECT_EQ(box->informativeText().toStdString(), "No such file or directory");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->parentWidget(), Form1);
    // Accepting the box ends its event loop; until then the MessageBoxWithDetail call below does
    // not return.
    box->accept();
  });
  qt.MessageBoxWithDetail("Error", "FileOpen error", "No such file or directory");
  WhenShown<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->informativeText().toStdString(), "") << "the plain box has none";
    box->accept();
  });
  qt.MessageBox("Error", "FileOpen error");
}

TEST_F(QtDialogsTest, TheSaveDialogSuggestsTheNameInTheFolderAndReturnsTheChosenPath) {
  TempDir dir;
  QtDialogs qt;
  const SaveFileRequest request{
      {{"Text files (*.txt)", "*.txt"}, {"All files (*)", "*"}}, dir.path(), "brunsvoll-log.txt"};
  // The byte E9 followed by a dot is not valid UTF-8, so the name survives only if NameToText and
  // TextToName carry raw bytes both ways.
  const std::string chosen = dir / "caf\xE9.txt";
  // Capturing by reference works here because SaveFile runs the lambda before it returns, while
  // dir and chosen still exist.
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters(),
              (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    // The first filter of the request is the one selected at the start.
    EXPECT_EQ(d->selectedNameFilter().toStdString(), "Text files (*.txt)");
    EXPECT_EQ(TextToName(d->directory().absolutePath()), dir.path());
    ASSERT_EQ(d->selectedFiles().size(), 1);
    EXPECT_EQ(TextToName(d->selectedFiles().first()), dir / "brunsvoll-log.txt");
    d->selectFile(NameToText(chosen));
    // QFileDialog declares accept() protected; called through QDialog it is public, and being
    // virtual it still runs the file dialog's own version.
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(qt.SaveFile(request), chosen) << "a name's bytes come back as they are";
  WhenShown<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->reject(); });
  EXPECT_EQ(qt.SaveFile(request), std::nullopt);
}

}  // namespace
}  // namespace brunsvoll::testing
