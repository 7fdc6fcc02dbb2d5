#pragma once

// Four bars 2 wide and 1.5 apart that swing between 3 and 10 high, out of
// step, about once a second: a mark of ongoing activity. 12.5 by 10. The
// bars redraw 20 times a second, only while they can be seen and
// motion is allowed; with reduced motion every bar stands still at 6.

#include "Lanternwick/DesignSystem/LoopingMotion.hpp"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

namespace lanternwick {

class LevelBars final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double barWidth = 2;
  static constexpr double barSpacing = 1.5;
  static constexpr double frameHeight = 10;

  // The colour is asked for at each paint, so it follows the appearance.
  explicit LevelBars(std::function<QColor()> color, QWidget* parent = nullptr);

  // The heights of the four bars at t seconds since 1 January 2001 UTC.
  static std::array<double, 4> heights(double seconds);
  // Seconds since 1 January 2001 UTC now.
  static double referenceSeconds();
  bool running() const { return motion_.running(); }

  QSize sizeHint() const override { return {13, 10}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<QColor()> color_;
  LoopingMotion motion_;
};

}  // namespace lanternwick
