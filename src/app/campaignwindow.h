// The campaign's results window ("Campaign results"): at its top the run's
// verdict in one line, the totals of each suite and the tally of the
// diagnoses, as the report's page shows them (campaign/tally.h); below, the
// table of frames (sortable, failures first), and for the frame selected
// its check listing, a chart of the board's answer against the exact values
// and one of its error per bin, both drawn through the plot module
// (plot/chart.h) with a bin axis and value ticks.
//
// The window opens at the size it last had (the size kept), else at its
// default, and never larger than the room of the screen it is on; its
// frame stays within that room, as the main window's does.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "campaign/result.h"
#include "campaign/tally.h"
#include "plot/chart.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace brunsvoll {

// One chart, painted from its plot geometry.
class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  void SetChart(Chart chart);
  QSize sizeHint() const override { return {560, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Chart chart_;
};

class CampaignWindow : public QWidget {
  Q_OBJECT

 public:
  // The size the window opens at when none was kept.
  static constexpr QSize kDefaultSize{1200, 800};

  // `results`: every frame's result with the bytes sent and received;
  // `summary`: the totals line and the report's folder; `tally` and `run`:
  // what the report's page says of the run at its top.
  CampaignWindow(std::vector<campaign::FrameResult> results, const std::string& summary,
                 const campaign::RunTally& tally, const campaign::RunSummary& run, QWidget* parent);

  QLabel* verdict() const { return verdict_; }
  QTableWidget* suites() const { return suites_; }
  QTableWidget* diagnoses() const { return diagnoses_; }
  QTableWidget* table() const { return table_; }
  QPlainTextEdit* listing() const { return listing_; }
  ChartView* answer_chart() const { return answer_chart_; }
  ChartView* error_chart() const { return error_chart_; }
  // Shows the frame of the table's row `row`.
  void ShowRow(int row);
  // Sizes the window (`size`, or kDefaultSize) within the room of the screen
  // `owner` is on, and places its frame a little below and right of the
  // owner's, inside that room. Before the window manager has framed the
  // window its frame is taken to be the owner's; once framed it is fitted
  // again with its own.
  void Fit(const QWidget* owner, std::optional<QSize> size);

 signals:
  // The user (or the window manager) gave the window another size.
  void SizeChanged(QSize size);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fill();
  QWidget* BuildTally(const campaign::RunTally& tally, const campaign::RunSummary& run);
  void FillSuites(const campaign::RunTally& tally);
  void FillDiagnoses(const campaign::RunTally& tally);
  // Selects the frame of the campaign's index `index` in the table.
  void SelectFrame(std::size_t index);
  void FitInto(QPoint place, QMargins frame);

  std::vector<campaign::FrameResult> results_;
  QLabel* summary_;
  QLabel* verdict_ = nullptr;
  QTableWidget* suites_ = nullptr;
  QTableWidget* diagnoses_ = nullptr;
  std::vector<std::size_t> diagnosis_frames_;  // each diagnosis row's first frame
  QTableWidget* table_;
  QPlainTextEdit* listing_;
  ChartView* answer_chart_;
  ChartView* error_chart_;
  QSize wanted_ = kDefaultSize;
  QMargins fitted_frame_;
  bool fitting_ = false;
};

}  // namespace brunsvoll
