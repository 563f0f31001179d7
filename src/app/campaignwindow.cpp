/*
 * Shows a campaign's results as a sortable table of frames, with a check listing and two charts
 * for the frame selected. The constructor takes over the results, builds the widgets, fills the
 * table and selects its first row, which brings up that frame through ShowRow. Each table cell
 * carries its frame's position in results_, so a row finds its result however the table is sorted,
 * and results_ must keep its order. ShowRow checks the stored bytes again and gives the curves to
 * the ChartViews, which paint them through a QPainter. Fit, FitInto and the move and resize
 * handlers share wanted_, fitted_frame_ and fitting_ to fit the window to its screen.
 */
#include "app/campaignwindow.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

#include "app/screenfit.h"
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
  // Only a reference is kept, so the painter must outlive the canvas.
  explicit PainterCanvas(QPainter& painter) : p_(painter) {}
  void SetPenColor(PenColor color) override {
    color_ = color == PenColor::kRed    ? QColor(255, 0, 0)
             : color == PenColor::kBlue ? QColor(0, 0, 255)
                                        : QColor(0, 0, 0);
  }
  void SetPenWidth(int width) override { width_ = width; }
  void DrawFocusRect(int left, int top, int right, int bottom) override {
    p_.setPen(QPen(Qt::DotLine));
    // QPainter draws an outline one pixel wider and higher than the size given, so 1 is taken off:
    // left 0 and right 10 colour pixels 0 to 9, leaving out `right` itself.
    p_.drawRect(left, top, right - left - 1, bottom - top - 1);
  }
  void TextOut(int x, int y, const std::string& text) override {
    p_.setPen(Qt::black);
    // Drawing into a rectangle puts the text's top left corner at (x, y); drawn at a point, y
    // would be its baseline.
    p_.drawText(QRect(x, y, 1000, 16), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
  }
  void MoveTo(int x, int y) override { at_ = {x, y}; }
  void LineTo(int x, int y) override {
    // The pen is set for each line, as TextOut and DrawFocusRect leave their own pens in the
    // painter.
    p_.setPen(QPen(color_, width_));
    p_.drawLine(at_, QPoint(x, y));
    // The end becomes the next start, so one MoveTo and a run of LineTo calls draw a connected
    // curve.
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
  // Fill uses these as sort keys, lowest first.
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
  // Reached only by a value outside the enumerators, which then sorts after the passes.
  return 5;
}

// A cell that sorts by its number (then by the frame's place), or by its
// text when it has no number.
class Cell : public QTableWidgetItem {
 public:
  // `index` is the frame's position in results_, not its number in the campaign. It is kept as the
  // cell's user data, where ShowRow and SelectFrame read it. The flags leave out editing.
  Cell(const QString& text, std::optional<double> key, std::size_t index)
      : QTableWidgetItem(text), key_(key), index_(index) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setData(Qt::UserRole, static_cast<qulonglong>(index));
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* o = dynamic_cast<const Cell*>(&other);
    // If either cell lacks a number, the base class compares the two by their text.
    if (!o || !key_ || !o->key_) return QTableWidgetItem::operator<(other);
    // Equal numbers fall back on the position: two failed frames, both with key 0, stay in the
    // order of results_.
    return *key_ != *o->key_ ? *key_ < *o->key_ : index_ < o->index_;
  }

 private:
  std::optional<double> key_;
  std::size_t index_;
};

// The column constants below are places in this list, and Fill writes other columns by bare
// number, so an insertion or a move must be followed in both. The history columns come after
// these.
const char* const kColumns[] = {"#",    "frame", "port",    "verdict",   "max error", "bin",
                                "part", "RMS",   "SQNR dB", "bit-exact", "diagnosis"};
constexpr int kVerdictColumn = 3;
constexpr int kSqnrColumn = 8;
constexpr int kBitExactColumn = 9;
constexpr int kDiagnosisColumn = 10;

// The check listing's widest column line: the header of its bin lines.
constexpr int kListingColumns = 75;

std::vector<long double> Values(const std::array<long double, 128>& a) {
  return {a.begin(), a.end()};
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(300, 160);
  setAutoFillBackground(true);
}

// update() only asks for a repaint; the drawing happens later in paintEvent, from the stored
// chart.
void ChartView::SetChart(Chart chart) {
  chart_ = std::move(chart);
  update();
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PainterCanvas canvas(painter);
  // The geometry is worked out anew from the current size at each paint, so a resized view needs
  // no new chart.
  DrawChart(chart_, width(), height(), canvas);
}

// The results are kept for the window's life, since ShowRow needs their bytes at each selection.
// Widgets made here without a parent get one from the layout or splitter they are added to.
CampaignWindow::CampaignWindow(std::vector<campaign::FrameResult> results,
                               const std::string& summary, const campaign::RunTally& tally,
                               const campaign::RunSummary& run, QWidget* parent)
    : QWidget(parent, Qt::Window), results_(std::move(results)) {
  setObjectName(QStringLiteral("CampaignResults"));
  setWindowTitle(QStringLiteral("Campaign results"));
  summary_ = new QLabel(NameToText(summary));
  summary_->setWordWrap(true);
  table_ = new QTableWidget(
      0, static_cast<int>(std::size(kColumns) + std::size(campaign::kHistoryColumns)));
  table_->setObjectName(QStringLiteral("CampaignTable"));
  // The frame's number is the table's first column; no second one beside it.
  table_->verticalHeader()->hide();
  // A row a line: the long texts are cut short in their cells, whole in
  // their tool tips.
  table_->setWordWrap(false);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  listing_ = new QPlainTextEdit;
  listing_->setObjectName(QStringLiteral("CampaignListing"));
  listing_->setReadOnly(true);
  // The bin lines' columns side by side in full; a longer line of text (a
  // note, a bin's marks) wraps rather than hiding them behind a scroll bar.
  listing_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  listing_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Measured in the fixed font, so the font must be set first. The frame, the scroll bar and the
  // document's margins are added below, or a full column line would wrap.
  const int columns = listing_->fontMetrics().horizontalAdvance(QString(kListingColumns, 'x'));
  listing_->setMinimumWidth(columns + 2 * listing_->frameWidth() +
                            listing_->verticalScrollBar()->sizeHint().width() +
                            static_cast<int>(2 * listing_->document()->documentMargin()) + 4);
  answer_chart_ = new ChartView;
  answer_chart_->setObjectName(QStringLiteral("AnswerChart"));
  error_chart_ = new ChartView;
  error_chart_->setObjectName(QStringLiteral("ErrorChart"));
  auto* charts = new QWidget;
  auto* chart_layout = new QVBoxLayout(charts);
  chart_layout->setContentsMargins(0, 0, 0, 0);
  chart_layout->addWidget(answer_chart_);
  chart_layout->addWidget(error_chart_);
  auto* lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(listing_);
  lower->addWidget(charts);
  // The charts get the spare width when the window grows.
  lower->setStretchFactor(1, 1);
  lower->setChildrenCollapsible(false);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(table_);
  split->addWidget(lower);
  split->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(BuildTally(tally, run));
  layout->addWidget(split, 1);
  resize(kDefaultSize);
  // The table is filled and sorted before the signal is connected, so ShowRow does not run for
  // changes along the way. Setting the current cell afterwards shows the first frame; with no
  // results the listing and charts stay empty.
  Fill();
  connect(table_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { ShowRow(row); });
  if (table_->rowCount() > 0) table_->setCurrentCell(0, 1);
}

// Sorting must stay off until all the cells are in. With it on, a row could move as soon as its
// sort cell was set, and the rest of its cells would land in another row.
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
      auto* cell = new Cell(NameToText(text), key, i);
      table_->setItem(row, column, cell);
      return cell;
    };
    // A frame that was not checked has an empty cell but the key -1, which puts it below a checked
    // frame with an error of 0.
    const auto number = [&](long double v) -> std::optional<double> {
      return r.checked ? std::optional<double>(static_cast<double>(v)) : -1.0;
    };
    // The number shown counts from 1, the key from 0.
    put(0, std::to_string(r.index + 1), static_cast<double>(r.index));
    put(1, r.name, std::nullopt);
    put(2, r.port, std::nullopt);
    // Sorted by Rank, as the verdict's text would give alphabetical order.
    put(kVerdictColumn, campaign::VerdictText(r.verdict), Rank(r.verdict));
    put(4, r.checked ? campaign::Decimal(r.max_error, 2) : "", number(r.max_error));
    put(5, r.checked ? std::to_string(r.max_bin) : "", number(r.max_bin));
    put(6, r.checked ? (r.max_imaginary ? "im" : "re") : "", std::nullopt);
    put(7, r.checked ? campaign::Decimal(r.rms, 2) : "", number(r.rms));
    QTableWidgetItem* sqnr = put(kSqnrColumn, r.checked ? campaign::SqnrText(r) : "", std::nullopt);
    // An SQNR that says nothing of the board is greyed, and says why.
    if (!r.sqnr_note.empty()) sqnr->setToolTip(QString::fromStdString(r.sqnr_note));
    if (r.sqnr_says_nothing) sqnr->setForeground(Qt::gray);
    put(kBitExactColumn, r.bit_exact, std::nullopt)->setToolTip(NameToText(r.bit_exact));
    put(kDiagnosisColumn, r.diagnosis, std::nullopt)->setToolTip(NameToText(r.diagnosis));
    // What changed since the last run of the history, when one is kept.
    int column = static_cast<int>(std::size(kColumns));
    for (const campaign::HistoryColumn& c : campaign::kHistoryColumns)
      put(column++, c.text(r.since_last), std::nullopt);
  }
  table_->setSortingEnabled(true);
  // Ascending order puts the failures on top, and frames of the same verdict stay in the order of
  // results_.
  table_->sortItems(kVerdictColumn, Qt::AscendingOrder);
  // Every column in view: the numbers as wide as they need, the two long
  // texts sharing the rest (each cell's whole text in its tool tip).
  QHeaderView* header = table_->horizontalHeader();
  // This call sets the mode of all the columns, so the two exceptions must follow it.
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kBitExactColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(kDiagnosisColumn, QHeaderView::Stretch);
}

// A frame's row depends on the sorting, so the rows are searched. The match is on the frame's
// campaign index, reached through the position in the cell. Making the row current sends the
// signal that runs ShowRow; if nothing matches, the selection stays as it was.
void CampaignWindow::SelectFrame(std::size_t index) {
  for (int row = 0; row < table_->rowCount(); ++row)
    if (const QTableWidgetItem* item = table_->item(row, 0);
        item && results_[item->data(Qt::UserRole).toULongLong()].index == index) {
      table_->setCurrentCell(row, 1);
      table_->scrollToItem(item);
      return;
    }
}

// Takes a row of the table as it is now sorted. With -1, for no current cell, the listing and
// charts keep what they show.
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
  // Both charts are replaced here too, or the curves of the frame shown before would remain beside
  // this one's listing.
  if (!c.checked) {
    answer_chart_->SetChart({"no answer to compare", {}});
    error_chart_->SetChart({});
    return;
  }
  // The board's parts are copied into long double, the type of the exact values they are drawn
  // with.
  std::vector<long double> board_re(128), board_im(128);
  for (std::size_t k = 0; k < 128; ++k) {
    board_re[k] = c.answer.re[k];
    board_im[k] = c.answer.im[k];
  }
  answer_chart_->SetChart({"board (red re, blue im) against the exact values (black)",
                           {{PenColor::kBlack, 1, Values(c.exact.re)},
                            {PenColor::kBlack, 1, Values(c.exact.im)},
                            {PenColor::kRed, 1, board_re},
                            {PenColor::kBlue, 1, board_im}},
                           "bin"});
  error_chart_->SetChart(
      {"error per bin, board - exact (red re, blue im)",
       {{PenColor::kRed, 2, Values(c.error.re)}, {PenColor::kBlue, 2, Values(c.error.im)}},
       "bin"});
}

void CampaignWindow::Fit(const QWidget* owner, std::optional<QSize> size) {
  // The size asked for is kept uncut, so a second fitting with another frame starts from it and
  // not from the first result.
  wanted_ = size.value_or(kDefaultSize);
  // An owner without a native window yet counts as having no frame; without an owner the place is
  // the origin.
  const QWindow* handle = owner ? owner->windowHandle() : nullptr;
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  const QPoint place = owner ? owner->frameGeometry().topLeft() + QPoint(40, 40) : QPoint();
  FitInto(place, frame);
}

void CampaignWindow::FitInto(QPoint place, QMargins frame) {
  // Marks the resize below as the window's own, so that resizeEvent neither takes a size cut to
  // the screen for the wanted one nor reports it.
  fitting_ = true;
  const QRect room = ScreenRoom(place, kDefaultSize);
  const QSize inside = room.size().shrunkBy(frame);
  // The room less the frame is the upper limit, even for the minimum size. With 1200 x 800 wanted,
  // a room of 1024 x 768 and a frame of 4 pixels at the sides and bottom and 28 on top, the window
  // gets 1016 x 736.
  const QSize size = wanted_.boundedTo(inside).expandedTo(minimumSizeHint().boundedTo(inside));
  resize(size);
  // Placed by its frame, as the main window is (see TForm1::PlaceFrame).
  const QPoint at = Within(place, size.grownBy(frame), room);
  move(at);
  // The native window may not exist before the first show; it is created here so that its frame
  // can be placed.
  if (!windowHandle()) create();
  windowHandle()->setFramePosition(at);
  fitted_frame_ = frame;
  fitting_ = false;
}

void CampaignWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Framed by the window manager (or framed anew): fitted again with the
  // real frame, where the frame now stands.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // FitInto records the frame it worked with, so ordinary moves end here and the window is fitted
  // again only when the margins differ.
  if (!isVisible() || frame == fitted_frame_) return;
  FitInto(frameGeometry().topLeft(), frame);
}

void CampaignWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Sizes set before the window is visible, such as the constructor's, are not reported. Any other
  // becomes the wanted size, which a later fitting starts from.
  if (!fitting_ && isVisible()) {
    wanted_ = size();
    emit SizeChanged(size());
  }
}

}  // namespace brunsvoll
