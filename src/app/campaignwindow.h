// The campaign's results window ("Campaign results"): the table of frames
// (sortable, failures first), and for the frame selected its check listing,
// a chart of the board's answer against the exact values and one of its
// error per bin, both drawn through the plot module (plot/chart.h).
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "campaign/result.h"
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
  void SetChart(std::string title, std::vector<ChartSeries> series);
  QSize sizeHint() const override { return {560, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string title_;
  std::vector<ChartSeries> series_;
};

class CampaignWindow : public QWidget {
  Q_OBJECT

 public:
  // `results`: every frame's result with the bytes sent and received;
  // `summary`: the totals line and the report's folder.
  CampaignWindow(std::vector<campaign::FrameResult> results, const std::string& summary,
                 QWidget* parent);

  QTableWidget* table() const { return table_; }
  QPlainTextEdit* listing() const { return listing_; }
  ChartView* answer_chart() const { return answer_chart_; }
  ChartView* error_chart() const { return error_chart_; }
  // Shows the frame of the table's row `row`.
  void ShowRow(int row);

 private:
  void Fill();

  std::vector<campaign::FrameResult> results_;
  QLabel* summary_;
  QTableWidget* table_;
  QPlainTextEdit* listing_;
  ChartView* answer_chart_;
  ChartView* error_chart_;
};

}  // namespace brunsvoll
