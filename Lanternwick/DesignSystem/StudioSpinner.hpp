#pragma once

// The indeterminate progress spinner: twelve spokes, fading round, that turn
// once a second while it can be seen (twelve repaints a second). With reduced motion it stands still, fully drawn.

#include "Lanternwick/DesignSystem/LoopingMotion.hpp"

#include <QWidget>

namespace lanternwick {

class StudioSpinner final : public QWidget {
  Q_OBJECT
 public:
  // The side of the square: 16 is the small control size, 12 the smallest.
  explicit StudioSpinner(int side = 16, QWidget* parent = nullptr);
  bool spinning() const { return turn_.running(); }
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int side_;
  LoopingMotion turn_;
};

}  // namespace lanternwick
