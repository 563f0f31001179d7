#include "graph/Unit2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include "core/application.h"
#include "core/workspace.h"
#include "plot/plot.h"
#include "ui/controls.h"
#include "ui/qtbind.h"

TForm2* Form2 = nullptr;

namespace {

using brunsvoll::MakeControl;

// Renders the plot into the window's picture: aliased pens (a 1-pixel pen
// leaves out a line's end point, a 2-pixel pen has round ends), texts in the
// window's font without antialiasing, and the focus rectangle as an XOR of
// every other border pixel.
class PictureCanvas final : public brunsvoll::PlotCanvas {
 public:
  PictureCanvas(QImage& picture, const QFont& font, QColor background)
      : picture_(picture), font_(font), background_(background) {
    font_.setStyleStrategy(QFont::NoAntialias);
  }

  void SetPenColor(brunsvoll::PenColor color) override {
    switch (color) {
      case brunsvoll::PenColor::kBlack:
        color_ = QColor(0, 0, 0);
        break;
      case brunsvoll::PenColor::kRed:
        color_ = QColor(255, 0, 0);
        break;
      case brunsvoll::PenColor::kBlue:
        color_ = QColor(0, 0, 255);
        break;
    }
  }

  void SetPenWidth(int width) override { width_ = width; }

  void DrawFocusRect(int left, int top, int right, int bottom) override {
    if (right <= left || bottom <= top) return;
    const auto invert = [this](int x, int y) {
      if (x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return;
      if ((x + y) % 2 != 0) return;
      QRgb* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
      line[x] ^= 0x00FFFFFFu;
    };
    for (int x = left; x < right; ++x) {
      invert(x, top);
      if (bottom - 1 != top) invert(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
      invert(left, y);
      if (right - 1 != left) invert(right - 1, y);
    }
  }

  void TextOut(int x, int y, const std::string& text) override {
    const QFontMetrics metrics(font_);
    // Texts wholly outside the picture are not drawn (their baseline could
    // not even be expressed near the 32-bit limits).
    const long long top = y;
    if (top > picture_.height() || top + metrics.height() < 0 || x > picture_.width() ||
        static_cast<long long>(x) + metrics.horizontalAdvance(QString::fromStdString(text)) < 0)
      return;
    QPainter painter(&picture_);
    painter.setFont(font_);
    painter.setPen(QColor(0, 0, 0));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background_);
    // Qt places text by its baseline; the point given is the top-left corner.
    painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
  }

  void MoveTo(int x, int y) override { position_ = QPointF(x, y); }

  void LineTo(int x, int y) override {
    const QPointF to(x, y);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color_, width_);
    if (width_ <= 1) {
      pen.setCapStyle(Qt::FlatCap);
    } else {
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setPen(pen);
    if (to != position_) painter.drawLine(QLineF(position_, to));
    position_ = to;
  }

 private:
  QImage& picture_;
  QFont font_;
  QColor background_;
  QColor color_{0, 0, 0};
  int width_ = 1;
  QPointF position_;
};

}  // namespace

TForm2::TForm2(brunsvoll::Application& app, QWidget* owner) : QWidget(owner, Qt::Tool), app_(app) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Graphical view"));
  resize(1339, 477);
  move(10, 100);
  picture_ = QImage(size(), QImage::Format_RGB32);
  picture_.fill(palette().color(QPalette::Window));
  BuildControls();
  brunsvoll::OnClick(app_, Button1, this, &TForm2::Button1Click);
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::BuildControls() {
  Button1 = MakeControl<QPushButton>(this, "Button1", "Update", 24, 444, 75, 25);
  Button1->setAutoDefault(false);
  GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1", "Data for display", 152, 432, 201, 37);
  RadioButton1 = MakeControl<QRadioButton>(GroupBox1, "RadioButton1", "Input data", 3, 17, 78, 17);
  RadioButton2 =
      MakeControl<QRadioButton>(GroupBox1, "RadioButton2", "Converted data", 87, 17, 98, 17);
  GroupBox3 = MakeControl<QGroupBox>(this, "GroupBox3", "Conversion to display", 359, 432, 130, 37);
  RadioButton3 = MakeControl<QRadioButton>(GroupBox3, "RadioButton3", "FFT", 3, 17, 38, 17);
  RadioButton4 = MakeControl<QRadioButton>(GroupBox3, "RadioButton4", "IFFT", 64, 16, 49, 17);
  Label1 = MakeControl<QLabel>(this, "Label1", "Scale", 608, 448, 25, 13);
  Edit1 = MakeControl<QLineEdit>(this, "Edit1", "1", 648, 445, 49, 21);
  GroupBox2 = MakeControl<QGroupBox>(this, "GroupBox2", "Data type for display", 736, 432, 129, 37);
  CheckBox1 = MakeControl<QCheckBox>(GroupBox2, "CheckBox1", "Real", 3, 17, 47, 17);
  CheckBox2 = MakeControl<QCheckBox>(GroupBox2, "CheckBox2", "Imaginary", 56, 17, 97, 17);
  Edit2 = MakeControl<QLineEdit>(this, "Edit2", "Edit2", 880, 448, 121, 21);

  // Explicit groups, one per group box: Qt's automatic exclusivity would
  // look into nested children.
  auto* data_buttons = new QButtonGroup(this);
  data_buttons->setObjectName(QStringLiteral("DataButtons"));
  data_buttons->addButton(RadioButton1);
  data_buttons->addButton(RadioButton2);
  auto* conversion = new QButtonGroup(this);
  conversion->setObjectName(QStringLiteral("ConversionButtons"));
  conversion->addButton(RadioButton3);
  conversion->addButton(RadioButton4);
  RadioButton1->setChecked(true);
  RadioButton3->setChecked(true);
  CheckBox1->setChecked(true);
}

void TForm2::Button1Click(QObject*) {
  brunsvoll::PlotSettings settings;
  settings.data =
      RadioButton2->isChecked() ? brunsvoll::PlotData::kConverted : brunsvoll::PlotData::kInput;
  settings.conversion = RadioButton4->isChecked() ? brunsvoll::PlotConversion::kIfft
                                                  : brunsvoll::PlotConversion::kFft;
  settings.scale = Edit1->text().toStdString();
  settings.real = CheckBox1->isChecked();
  settings.imaginary = CheckBox2->isChecked();
  namespace ws = brunsvoll::workspace;
  const brunsvoll::PlotSources sources{ws::fft_r, ws::fft_i, ws::ifft_in_r, ws::ifft_in_i,
                                       ws::rx_hex};

  // Whatever was drawn is shown, also when a conversion error ends the plot
  // and its error box appears.
  struct Repaint {
    QWidget* window;
    ~Repaint() { window->update(); }
  } repaint{this};
  PictureCanvas canvas(picture_, font(), palette().color(QPalette::Window));
  brunsvoll::DrawPlot(settings, sources, canvas);
}

void TForm2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  // A larger window gets a larger picture, with the drawing kept. The
  // window's own size counts too: a resize that the platform reports late
  // can carry a size the window has already left.
  const QSize size = picture_.size().expandedTo(event->size()).expandedTo(this->size());
  if (size != picture_.size()) {
    QImage larger(size, QImage::Format_RGB32);
    larger.fill(palette().color(QPalette::Window));
    QPainter(&larger).drawImage(0, 0, picture_);
    picture_ = std::move(larger);
  }
  QWidget::resizeEvent(event);
}
