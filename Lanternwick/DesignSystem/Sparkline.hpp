#pragma once

// A small line chart of recent values, oldest first, in a tone, optionally
// with the area under it filled. It draws itself in from left to right when
// it first appears (not with reduced motion); later values redraw at once.

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace lanternwick {

class Sparkline final : public QWidget {
  Q_OBJECT
 public:
  Sparkline(std::vector<double> values, StudioTone tone, bool fill, QWidget* parent = nullptr);

  // The chart points for the values in a width by height box (y grows down):
  // the line keeps 2 clear of the top and bottom and spans the full width.
  static QList<QPointF> points(const std::vector<double>& values, double width, double height);

  void setValues(std::vector<double> values);
  // 0 to 1: how much of the line is drawn.
  double drawnFraction() const;

  QSize sizeHint() const override { return {80, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<double> values_;
  StudioTone tone_;
  bool fill_;
  bool appeared_ = false;
  AnimatedValue drawn_;
};

}  // namespace lanternwick
