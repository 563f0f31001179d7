// The top of "Campaign results": the run's verdict in one line, a table of
// the suites' totals and one of the diagnoses (each group's verdict, count,
// fault and first frames; a click selects its first frame below), and the
// frames whose SQNR says nothing of the board, as the report's page shows
// them.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/campaignwindow.h"
#include "campaign/text.h"
#include "ui/names.h"

namespace brunsvoll {
namespace {

// Rows shown before a table of the tally scrolls.
constexpr int kTallyRows = 4;

// The table comes back without a parent or cells: the caller fills it, and the layout it is added
// to makes it a child of the window. Its height is fixed here from `rows`, so the row count must
// be known before the call.
QTableWidget* TallyTable(const char* name, const QStringList& heads, int rows) {
  auto* t = new QTableWidget(rows, static_cast<int>(heads.size()));
  t->setObjectName(QString::fromLatin1(name));
  t->setHorizontalHeaderLabels(heads);
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setWordWrap(false);
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  t->horizontalHeader()->setStretchLastSection(true);
  const int row = t->verticalHeader()->defaultSectionSize();
  // No rows still leave the height of one, and the limit caps the rest: 0 rows give 1, 3 give 3, 9
  // give 4 and a scroll bar.
  const int shown = std::max(1, std::min(rows, kTallyRows));
  // The sum uses the row height set above, so that must come first. When all the rows fit, two
  // spare pixels are added to the exact sum.
  t->setFixedHeight(t->horizontalHeader()->sizeHint().height() + shown * row + 2 * t->frameWidth() +
                    (rows > kTallyRows ? 0 : 2));
  return t;
}

// The item belongs to nobody until setItem hands it to a table.
QTableWidgetItem* Item(const std::string& text, Qt::Alignment align = Qt::AlignLeft) {
  auto* item = new QTableWidgetItem(NameToText(text));
  item->setTextAlignment(align | Qt::AlignVCenter);
  return item;
}

QColor VerdictColour(bool passed) { return passed ? QColor(26, 127, 55) : QColor(198, 40, 40); }

}  // namespace

// Runs inside the constructor and sets verdict_, suites_ and diagnoses_. The widget returned has
// no parent until the constructor adds it to the window's layout.
QWidget* CampaignWindow::BuildTally(const campaign::RunTally& tally,
                                    const campaign::RunSummary& run) {
  auto* top = new QWidget;
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 0, 0, 0);
  const bool passed = campaign::StatusOf(tally.totals(), run) == campaign::CampaignStatus::kPassed;
  verdict_ = new QLabel(NameToText(campaign::VerdictLine(tally.totals(), run)));
  verdict_->setObjectName(QStringLiteral("CampaignVerdict"));
  QFont bold = verdict_->font();
  bold.setBold(true);
  // A font sized in pixels reports a point size of -1, so it is enlarged by its pixels instead: 10
  // pt becomes 12 pt, 15 px becomes 18 px.
  if (bold.pointSizeF() > 0)
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
  else
    bold.setPixelSize(bold.pixelSize() * 6 / 5);
  verdict_->setFont(bold);
  QPalette palette = verdict_->palette();
  palette.setColor(QPalette::WindowText, VerdictColour(passed));
  verdict_->setPalette(palette);
  column->addWidget(verdict_);
  auto* row = new QHBoxLayout;
  // These two calls create suites_ and diagnoses_, which are null before, so they must come ahead
  // of the addWidget calls.
  FillSuites(tally);
  FillDiagnoses(tally);
  // With stretch 0 against 1, the suites keep their fixed width and the diagnoses take what is
  // left of the row.
  row->addWidget(suites_, 0, Qt::AlignTop);
  row->addWidget(diagnoses_, 1, Qt::AlignTop);
  column->addLayout(row);
  if (const std::string note = campaign::SqnrSaysNothingLine(tally); !note.empty()) {
    auto* label = new QLabel(NameToText(note));
    label->setObjectName(QStringLiteral("CampaignSqnrNote"));
    label->setWordWrap(true);
    column->addWidget(label);
  }
  return top;
}

// Suites without frames get no row, so a row is not a suite's index; `shown` leads from one to the
// other. With frames only in suites 0 and 2 it holds {0, 2}, and row 1 shows suite 2.
void CampaignWindow::FillSuites(const campaign::RunTally& tally) {
  std::vector<std::size_t> shown;
  for (std::size_t s = 0; s < tally.suites().size(); ++s)
    if (tally.suites()[s].frames > 0) shown.push_back(s);
  suites_ = TallyTable("CampaignSuites",
                       {QStringLiteral("suite"), QStringLiteral("frames"), QStringLiteral("passed"),
                        QStringLiteral("failed"), QStringLiteral("no answer"),
                        QStringLiteral("out of range"), QStringLiteral("skipped")},
                       static_cast<int>(shown.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const campaign::Totals& t = tally.suites()[shown[i]];
    const int r = static_cast<int>(i);
    suites_->setItem(r, 0, Item(campaign::EscapedName(tally.suite_names()[shown[i]])));
    // The order must match the heads after "suite", as count c goes to column c + 1.
    const std::size_t counts[] = {t.frames,    t.passed,       t.failed,
                                  t.no_answer, t.out_of_range, t.skipped};
    for (int c = 0; c < 6; ++c)
      suites_->setItem(r, c + 1, Item(std::to_string(counts[c]), Qt::AlignRight));
  }
  // TallyTable stretches the last column, which would make the header's length follow the table's
  // width. With that off, the length is the sum of the columns as their contents need them, so the
  // cells must be in before the width is fixed.
  suites_->horizontalHeader()->setStretchLastSection(false);
  suites_->setFixedWidth(suites_->horizontalHeader()->length() + 2 * suites_->frameWidth() + 2);
}

// Row r shows the group Ranked() puts at place r, and diagnosis_frames_[r] holds the frame to jump
// to. The table is not sortable, which keeps the two in step.
void CampaignWindow::FillDiagnoses(const campaign::RunTally& tally) {
  const std::vector<std::size_t> ranked = tally.Ranked();
  diagnoses_ = TallyTable("CampaignDiagnoses",
                          {QStringLiteral("verdict"), QStringLiteral("frames"),
                           QStringLiteral("diagnosis"), QStringLiteral("first frames")},
                          std::max(1, static_cast<int>(ranked.size())));
  // The single row then holds only this text. Returning before the connect leaves
  // diagnosis_frames_ empty and a click without effect.
  if (ranked.empty()) {
    diagnoses_->setItem(0, 2, Item("every frame passed"));
    return;
  }
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const campaign::DiagnosisGroup& g = tally.groups()[ranked[i]];
    const int r = static_cast<int>(i);
    diagnoses_->setItem(r, 0, Item(campaign::VerdictText(g.verdict)));
    diagnoses_->setItem(r, 1, Item(std::to_string(g.frames), Qt::AlignRight));
    diagnoses_->setItem(r, 2, Item(g.key));
    diagnoses_->item(r, 2)->setToolTip(NameToText(g.key));
    diagnoses_->setItem(r, 3, Item(campaign::GroupNames(g)));
    diagnoses_->item(r, 3)->setToolTip(NameToText(campaign::GroupNames(g)));
    // One entry is pushed for each row, even for a group that names no frame, or the later rows
    // would lead to the wrong frames. The value is the frame's index in the campaign, not a row of
    // the frame table.
    diagnosis_frames_.push_back(g.first.empty() ? 0 : g.first.front().index);
  }
  // A diagnosis chosen: its first frame in the table, its listing and charts.
  connect(diagnoses_, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) {
    // The row is -1 when no cell is current.
    if (r >= 0 && static_cast<std::size_t>(r) < diagnosis_frames_.size())
      SelectFrame(diagnosis_frames_[static_cast<std::size_t>(r)]);
  });
}

}  // namespace brunsvoll
