// The graph window (class TForm2, caption "Graphical view"): "Update" plots
// the FFT input, the IFFT input, or the received data read as 18-bit fields
// or 32-bit words, at the chosen scale. The plot's geometry comes from the
// Qt-free graph core (graph/plot.h); this window only renders it.
#pragma once

#include <QImage>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brunsvoll {
class Application;
}

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // `owner` is the main window: the graph window is its tool window, which
  // the window manager keeps in front of it, with no task-bar entry of its
  // own, and it goes when the main window closes.
  TForm2(brunsvoll::Application& app, QWidget* owner);
  ~TForm2() override;

  QPushButton* Button1;        // "Update"
  QGroupBox* GroupBox1;        // "Data for display"
  QRadioButton* RadioButton1;  // "Input data"
  QRadioButton* RadioButton2;  // "Converted data"
  QGroupBox* GroupBox3;        // "Conversion to display"
  QRadioButton* RadioButton3;  // "FFT"
  QRadioButton* RadioButton4;  // "IFFT"
  QLabel* Label1;              // "Scale"
  QLineEdit* Edit1;            // the scale
  QGroupBox* GroupBox2;        // "Data type for display"
  QCheckBox* CheckBox1;        // "Real"
  QCheckBox* CheckBox2;        // "Imaginary"
  QLineEdit* Edit2;            // read and written by nothing

  // "Update": draws over what is already there, never clearing it.
  void Button1Click(QObject* Sender);

  // The picture the window shows: what every "Update" has drawn so far, on
  // the window colour.
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();

  brunsvoll::Application& app_;
  // The drawing is kept here and painted from it, so that it survives the
  // window being covered, minimised or resized.
  QImage picture_;
};

// The most recently created graph window.
extern TForm2* Form2;
