#include "app/campaignwindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "campaign/report.h"
#include "campaign/text.h"
#include "check/board_check.h"
#include "check/check_report.h"
#include "plot/chart.h"
#include "ui/names.h"

namespace brunsvoll {
namespace {

// Paints the plot module's operations with a QPainter.
class PainterCanvas final : public PlotCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : p_(painter) {}
  void SetPenColor(PenColor color) override {
    color_ = color == PenColor::kRed    ? QColor(255, 0, 0)
             : color == PenColor::kBlue ? QColor(0, 0, 255)
                                        : QColor(0, 0, 0);
  }
  void SetPenWidth(int width) override { width_ = width; }
  void DrawFocusRect(int left, int top, int right, int bottom) override {
    p_.setPen(QPen(Qt::DotLine));
    p_.drawRect(left, top, right - left - 1, bottom - top - 1);
  }
  void TextOut(int x, int y, const std::string& text) override {
    p_.setPen(Qt::black);
    p_.drawText(QRect(x, y, 1000, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
  }
  void MoveTo(int x, int y) override { at_ = {x, y}; }
  void LineTo(int x, int y) override {
    p_.setPen(QPen(color_, width_));
    p_.drawLine(at_, QPoint(x, y));
    at_ = {x, y};
  }

 private:
  QPainter& p_;
  QColor color_{0, 0, 0};
  int width_ = 1;
  QPoint at_;
};

// The verdict's place in "failures first".
int Rank(campaign::Verdict v) {
  switch (v) {
    case campaign::Verdict::kFail:
      return 0;
    case campaign::Verdict::kNoAnswer:
      return 1;
    case campaign::Verdict::kOutOfRange:
      return 2;
    case campaign::Verdict::kSkipped:
      return 3;
    case campaign::Verdict::kPass:
      return 4;
  }
  return 5;
}

// A cell that sorts by its number (then by the frame's place), or by its
// text when it has no number.
class Cell : public QTableWidgetItem {
 public:
  Cell(const QString& text, std::optional<double> key, std::size_t index)
      : QTableWidgetItem(text), key_(key), index_(index) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setData(Qt::UserRole, static_cast<qulonglong>(index));
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* o = dynamic_cast<const Cell*>(&other);
    if (!o || !key_ || !o->key_) return QTableWidgetItem::operator<(other);
    return *key_ != *o->key_ ? *key_ < *o->key_ : index_ < o->index_;
  }

 private:
  std::optional<double> key_;
  std::size_t index_;
};

const char* const kColumns[] = {"#",    "frame", "port",    "verdict",   "max error", "bin",
                                "part", "RMS",   "SQNR dB", "bit-exact", "diagnosis"};
constexpr int kVerdictColumn = 3;

std::vector<long double> Values(const std::array<long double, 128>& a) {
  return {a.begin(), a.end()};
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(300, 160);
  setAutoFillBackground(true);
}

void ChartView::SetChart(std::string title, std::vector<ChartSeries> series) {
  title_ = std::move(title);
  series_ = std::move(series);
  update();
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PainterCanvas canvas(painter);
  DrawChart(Chart{title_, series_}, width(), height(), canvas);
}

CampaignWindow::CampaignWindow(std::vector<campaign::FrameResult> results,
                               const std::string& summary, QWidget* parent)
    : QWidget(parent, Qt::Window), results_(std::move(results)) {
  setObjectName(QStringLiteral("CampaignResults"));
  setWindowTitle(QStringLiteral("Campaign results"));
  summary_ = new QLabel(NameToText(summary));
  table_ = new QTableWidget(
      0, static_cast<int>(std::size(kColumns) + std::size(campaign::kHistoryColumns)));
  table_->setObjectName(QStringLiteral("CampaignTable"));
  listing_ = new QPlainTextEdit;
  listing_->setObjectName(QStringLiteral("CampaignListing"));
  listing_->setReadOnly(true);
  listing_->setLineWrapMode(QPlainTextEdit::NoWrap);
  listing_->setFont(QFont(QStringLiteral("Monospace")));
  answer_chart_ = new ChartView;
  answer_chart_->setObjectName(QStringLiteral("AnswerChart"));
  error_chart_ = new ChartView;
  error_chart_->setObjectName(QStringLiteral("ErrorChart"));
  auto* charts = new QWidget;
  auto* chart_layout = new QVBoxLayout(charts);
  chart_layout->addWidget(answer_chart_);
  chart_layout->addWidget(error_chart_);
  auto* lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(listing_);
  lower->addWidget(charts);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(table_);
  split->addWidget(lower);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(split);
  resize(1200, 800);
  Fill();
  connect(table_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { ShowRow(row); });
  if (table_->rowCount() > 0) table_->setCurrentCell(0, 1);
}

void CampaignWindow::Fill() {
  QStringList heads;
  for (const char* c : kColumns) heads << QString::fromLatin1(c);
  for (const campaign::HistoryColumn& c : campaign::kHistoryColumns)
    heads << QString::fromLatin1(c.head);
  table_->setHorizontalHeaderLabels(heads);
  table_->setRowCount(static_cast<int>(results_.size()));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const campaign::FrameResult& r = results_[i];
    const int row = static_cast<int>(i);
    const auto put = [&](int column, const std::string& text, std::optional<double> key) {
      table_->setItem(row, column, new Cell(NameToText(text), key, i));
    };
    const auto number = [&](long double v) -> std::optional<double> {
      return r.checked ? std::optional<double>(static_cast<double>(v)) : -1.0;
    };
    put(0, std::to_string(i + 1), static_cast<double>(i));
    put(1, r.name, std::nullopt);
    put(2, r.port, std::nullopt);
    put(kVerdictColumn, campaign::VerdictText(r.verdict), Rank(r.verdict));
    put(4, r.checked ? campaign::Decimal(r.max_error, 2) : "", number(r.max_error));
    put(5, r.checked ? std::to_string(r.max_bin) : "", number(r.max_bin));
    put(6, r.checked ? (r.max_imaginary ? "im" : "re") : "", std::nullopt);
    put(7, r.checked ? campaign::Decimal(r.rms, 2) : "", number(r.rms));
    put(8, r.checked ? campaign::SqnrText(r) : "", std::nullopt);
    put(9, r.bit_exact, std::nullopt);
    put(10, r.diagnosis, std::nullopt);
    // What changed since the last run of the history, when one is kept.
    int column = static_cast<int>(std::size(kColumns));
    for (const campaign::HistoryColumn& c : campaign::kHistoryColumns)
      put(column++, c.text(r.since_last), std::nullopt);
  }
  table_->setSortingEnabled(true);
  table_->sortItems(kVerdictColumn, Qt::AscendingOrder);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void CampaignWindow::ShowRow(int row) {
  const QTableWidgetItem* item = row >= 0 ? table_->item(row, 0) : nullptr;
  if (!item) return;
  const campaign::FrameResult& r = results_[item->data(Qt::UserRole).toULongLong()];
  // The listing and the exact values are made again from the bytes kept.
  const BoardCheck c = CheckBoardAnswer(
      r.sent, r.received, r.tolerance_fixed ? std::optional(r.tolerance) : std::nullopt);
  QStringList lines{NameToText(r.name) + QStringLiteral("  ") +
                        QString::fromLatin1(campaign::VerdictText(r.verdict)),
                    NameToText(r.check_line), NameToText("diagnosis: " + r.diagnosis)};
  if (const std::string lost = campaign::InputLostLine(r); !lost.empty())
    lines << QString::fromStdString(lost);
  for (const std::string& line : CheckListing(c)) lines << QString::fromStdString(line);
  listing_->setPlainText(lines.join(QLatin1Char('\n')));
  if (!c.checked) {
    answer_chart_->SetChart("no answer to compare", {});
    error_chart_->SetChart("", {});
    return;
  }
  std::vector<long double> board_re(128), board_im(128);
  for (std::size_t k = 0; k < 128; ++k) {
    board_re[k] = c.answer.re[k];
    board_im[k] = c.answer.im[k];
  }
  answer_chart_->SetChart("board (red re, blue im) against the exact values (black)",
                          {{PenColor::kBlack, 1, Values(c.exact.re)},
                           {PenColor::kBlack, 1, Values(c.exact.im)},
                           {PenColor::kRed, 1, board_re},
                           {PenColor::kBlue, 1, board_im}});
  error_chart_->SetChart(
      "error per bin, board - exact (red re, blue im)",
      {{PenColor::kRed, 2, Values(c.error.re)}, {PenColor::kBlue, 2, Values(c.error.im)}});
}

}  // namespace brunsvoll
