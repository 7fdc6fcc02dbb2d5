#pragma once

// The bar chart of cost per day in the Usage view's cost card: a slot per
// calendar day from the first total to the last, today's bar in ink and the
// others in blue, a dollar axis at the leading side and up to five dates
// below. The bars rise from 0 once, when the chart first shows; new days
// later show at their heights at once.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/Sessions/UsageChartsPresenter.hpp"
#include "RuleEngine/Text/Clock.hpp"

#include <QWidget>

#include <vector>

namespace lanternwick {

class CostChart final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int chartHeight = 170;

  CostChart(const Clock& clock, std::vector<UsageTotal> days, QWidget* parent = nullptr);

  void setDays(std::vector<UsageTotal> days);

  // The chart as it would be painted now: today's key is read from the clock
  // each time.
  CostChartLook look() const;
  struct PaintedBar {
    QRectF rect;
    const StudioToken* ink;  // the gradient's top colour
  };
  std::vector<PaintedBar> paintedBars() const;
  // 0 → 1 while the bars rise.
  double rise() const { return rise_.value(); }
  // Where the bars stand: the area right of the money labels and above the dates.
  QRectF plotRect() const;

  QSize sizeHint() const override { return {480, chartHeight}; }
  QSize minimumSizeHint() const override { return {120, chartHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  const Clock& clock_;
  std::vector<UsageTotal> days_;
  bool risen_ = false;
  AnimatedValue rise_;
};

}  // namespace lanternwick
