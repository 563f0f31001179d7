// The main window `Form1` (class TForm1): every control of the workbench,
// the menu, the acquisition timer, and the handlers. Each handler reads its
// controls, calls a Qt-free core function and shows the result; the handlers
// of each subsystem live in a source file of their own (Unit1_*.cpp).
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms.h"
#include "app/memolog.h"
#include "app/portsession.h"
#include "core/dialogs.h"
#include "core/line_settings.h"
#include "serial/reception.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSocketNotifier;
class QTimer;
class TForm2;

namespace brunsvoll {
class Application;
class PortLayer;
}  // namespace brunsvoll

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(brunsvoll::Application& app, QWidget* parent = nullptr);
  ~TForm1() override;

  // File and port controls.
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QLabel* Label2;
  QLineEdit* Edit3;
  QPushButton* Button8;
  QPushButton* Button9;
  QPushButton* Button10;
  QLabel* Label3;
  QLineEdit* Edit4;
  QPushButton* Button4;
  // Reception and acquisition.
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;
  QTimer* Timer1;
  // Log, status line and window actions.
  brunsvoll::LogView* Memo1;
  QLineEdit* Edit2;
  QPushButton* Button12;
  QPushButton* Button18;
  QPushButton* Button19;
  // Twiddles, butterfly, 8-point.
  QPushButton* Button11;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QLineEdit* Edit8;
  QLineEdit* Edit9;
  QLineEdit* Edit10;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QPushButton* Button13;
  QPushButton* Button17;
  // The 128-point workbench.
  QLabel* Label10;
  QLineEdit* Edit11;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton8;
  QRadioButton* RadioButton9;
  QGroupBox* RadioGroup1;
  std::array<QRadioButton*, 8> RadioButton{};  // RadioButton[1..7]: "Stage1".."Stage7"
  QPushButton* Button16;
  QPushButton* Button15;
  QPushButton* Button14;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Image1;
  // Menu.
  QMenu* File1;
  QAction* Open1;
  QAction* Save1;
  QAction* Exit1;
  QMenu* Properties1;
  QAction* Portsettings1;
  QAction* Acquisitioninterval1;
  // "Tools": the check of the board's answer and its tolerance, and the
  // regression campaign.
  QMenu* Tools1;
  QAction* Checktheboardsanswer1;
  QAction* Checktolerance1;
  QAction* Runcampaign1;  // "Run campaign..."
  // "Port": the open port closed again.
  QMenu* Port1;
  QAction* Disconnect1;
  // "Window": an item for each graph window that is open, bringing it to
  // the front.
  QMenu* Window1;
  // Beside the status line, in the window's status bar: which port is open
  // at which settings ("COM7 · 19200 8N1"), or "no port open".
  QLabel* PortLabel1;

  // CheckBox1 .. CheckBox132 by number.
  QCheckBox* CheckBox(int number) const {
    return check_boxes_.at(static_cast<std::size_t>(number));
  }
  // The harmonic check boxes, k = 1..64.
  QCheckBox* SineBox(int k) const;
  QCheckBox* CosineBox(int k) const;
  static int SineBoxNumber(int k);
  static int CosineBoxNumber(int k);

  // The log and the status line.
  brunsvoll::MemoLog& Log() { return *log_; }
  void SetStatus(std::string_view text);
  brunsvoll::Application& App() { return app_; }
  // The serial port layer the serial handlers use: the process's POSIX ports
  // unless another layer is set (tests set one that fails chosen steps).
  void SetPortLayer(brunsvoll::PortLayer& ports) { ports_ = &ports; }
  // The line settings of "Port settings", which the next "Connect" uses.
  const brunsvoll::LineSettings& PortLineSettings() const { return line_settings_; }
  void SetPortLineSettings(const brunsvoll::LineSettings& line) { line_settings_ = line; }
  // The window's port: the open line, if any, and the name it was
  // connected by.
  brunsvoll::PortSession& Port() { return port_; }

  // The client area, every control of the layout in it at its place. It
  // scrolls inside the window when the screen is smaller than the layout.
  QWidget* Client() const { return client_; }
  // Places the window by its frame (the title bar's top-left corner) at
  // `place`, or as near as keeps the whole frame on the screen, sized to show
  // the whole layout where the screen allows.
  void PlaceFrame(QPoint place);
  // Where "Graphical view" opens its windows (their frames): the start value,
  // unless set; and where the last one it opened stands.
  void SetGraphPlace(QPoint place) { graph_place_ = place; }
  QPoint GraphPlace() const;
  // The history file "Run campaign" adds its runs to ("": none), kept
  // between runs of the program.
  void SetCampaignHistory(const std::string& file) { campaign_choice_.history = file; }
  const std::string& CampaignHistory() const { return campaign_choice_.history; }
  // The size "Campaign results" opens at: the one it last had (or was kept
  // from an earlier run); nothing until then, when it opens at its default.
  void SetCampaignSize(QSize size) { campaign_size_ = size; }
  std::optional<QSize> CampaignSize() const { return campaign_size_; }

  // Handlers. `Sender` is the control (or the timer) that ran them.
  void Button1Click(QObject* Sender);   // Open (script)
  void Button2Click(QObject* Sender);   // Convert to bin
  void Button3Click(QObject* Sender);   // Send
  void Button4Click(QObject* Sender);   // Connect
  void Button5Click(QObject* Sender);   // Receive, and every tick of Timer1
  void Button6Click(QObject* Sender);   // Start Acq
  void Button7Click(QObject* Sender);   // Stop Acq
  void Button8Click(QObject* Sender);   // Open (binary)
  void Button9Click(QObject* Sender);   // Send binary
  void Button11Click(QObject* Sender);  // Calculate Twiddles
  void Button12Click(QObject* Sender);  // Clear lines
  void Button13Click(QObject* Sender);  // Calculate butterfly
  void Button14Click(QObject* Sender);  // Generate sinX/cosX combination
  void Button15Click(QObject* Sender);  // Calculate FFT/IFFT/Input for IFFT
  void Button16Click(QObject* Sender);  // Generate input for FFT/IFFT
  void Button17Click(QObject* Sender);  // Calculate 8-point FFT
  void Button18Click(QObject* Sender);  // Graphical view
  void Button19Click(QObject* Sender);  // Test
  void Exit1Click(QObject* Sender);
  void Checktheboardsanswer1Click(QObject* Sender);  // Check the board's answer
  void Checktolerance1Click(QObject* Sender);        // Check tolerance...
  void Runcampaign1Click(QObject* Sender);           // Run campaign...
  void Button10Click(QObject* Sender);               // Display binary
  void Open1Click(QObject* Sender);                  // File > Open: as the "Open" beside "asm file"
  void Save1Click(QObject* Sender);                  // File > Save: the log to a file
  void Portsettings1Click(QObject* Sender);          // Properties > Port settings
  void Disconnect1Click(QObject* Sender);            // Port > Disconnect

  // Properties > Acquisition interval...: the time between two ticks.
  void Acquisitioninterval1Click(QObject* Sender);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // The scroll area in the window and the client area in it.
  QWidget* BuildClientArea();
  void BuildControls(QWidget* client);
  // Points the control members at the controls made from the layout table.
  void FindControls(QWidget* client);
  void BuildHarmonicBoxes(QWidget* client);
  void BuildMenu();
  void BuildToolsMenu();  // after "Properties", with its bindings
  void BindHandlers();
  void BuildPortMenu();    // "Port" and the status bar's port label
  void BuildWindowMenu();  // "Window"
  void FillWindowMenu();
  void PlaceGraphWindow(TForm2* window);  // at the place set, if any
  // The port label, the port's buttons and "Disconnect" as the port is:
  // open or not.
  void ShowConnection();
  // The window's size that shows the whole layout, with the scroll bars it
  // needs where `room` cannot hold it.
  QSize FittedSize(QSize room) const;
  // Shows the plain "Error" message box owned by this window.
  void ErrorMessage(const std::string& text);
  // The same box with the failure's reason as its secondary text; with no
  // reason (""), the plain box above.
  void ErrorMessage(const std::string& text, const std::string& detail);
  // The file dialog of both "Open" buttons: the chosen absolute path goes
  // into `edit`, and the working directory becomes the file's folder.
  void ChooseFileInto(QLineEdit* edit);
  brunsvoll::PortLayer& Ports();
  // Acquisition: a tick lists what has been taken since the last one, each
  // read of up to 4096 bytes shown as a reception of its own.
  void ListTakenInput();
  void ShowReception(brunsvoll::Reception reception);
  // "Send" and "Send binary": the `sent` bytes of tx_buf start a new answer.
  void StartAnswer(std::size_t sent);
  // A network port's loss: watched while nothing reads the line, said in
  // the status line at once, and the port closed as after "Disconnect".
  void WatchLine();
  void LineActivated();
  void LoseLine(int error);
  // LoseLine when `error` is the failure of a network port; whether it was.
  bool LostLine(int error);

  brunsvoll::Application& app_;
  brunsvoll::PortLayer* ports_ = nullptr;
  std::array<QCheckBox*, 133> check_boxes_{};
  std::unique_ptr<brunsvoll::MemoLog> log_;
  brunsvoll::LineSettings line_settings_;
  QWidget* client_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  // The frame the window was last fitted to the screen with: once the window
  // manager has framed the window, it is fitted again with its real frame.
  QMargins fitted_frame_;
  std::vector<QPointer<TForm2>> graph_windows_;  // those "Graphical view" opened
  std::optional<QPoint> graph_place_;
  std::optional<QSize> campaign_size_;
  // The choices of the last "Run campaign" dialog, for the next.
  brunsvoll::CampaignChoice campaign_choice_{
      {"impulses", "harmonics", "constant", "edges"}, "", "campaign-report"};
  // The open port, the input taken while acquisition runs, and the port's
  // lost input.
  brunsvoll::PortSession port_;
  // Where the next reception falls in the dump of the answer.
  brunsvoll::DumpGrid dump_grid_;
  QSocketNotifier* line_watch_ = nullptr;
};
