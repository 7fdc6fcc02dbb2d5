/*
 * Paints a report as a row of coloured segments that grow to full width. meterSegments works out
 * the layout afresh from the current width, while growth_ holds an animated factor for each
 * category, indexed by the enum's value. Before the first show setReport just stores the report;
 * afterwards it starts growth again, so a category new to the report can appear too.
 */
#include "Lanternwick/Screens/Disk/CategoryMeter.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"

#include <QPainter>

namespace lanternwick {

CategoryMeter::CategoryMeter(DiskReport report, int height, QWidget* parent)
    : QWidget(parent), report_(std::move(report)), height_(height) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QString());
  for (int i = 0; i < 6; ++i) growth_.push_back(std::make_unique<AnimatedValue>(this, 0));
}

void CategoryMeter::setReport(DiskReport report) {
  report_ = std::move(report);
  if (grown_) startGrowth();
  update();
}

void CategoryMeter::showEvent(QShowEvent*) {
  if (grown_) return;
  grown_ = true;
  startGrowth();
}

void CategoryMeter::startGrowth() {
  for (const MeterSegment& segment : meterSegments(report_, width())) {
    // The delay is scaled to milliseconds, so 0.25 becomes 250.
    growth_[static_cast<std::size_t>(segment.category)]->animateTo(1, 900, bezierCurve(0.2, 0.8, 0.2, 1.0),
                                                                   static_cast<int>(segment.delay * 1000));
  }
}

void CategoryMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A tiny category keeps its 4 pixels even when the row then runs past
  // the width: what runs over is cut at the meter's edge.
  painter.setClipRect(rect());
  const double radius = meterCornerRadius(height());
  for (const MeterSegment& segment : meterSegments(report_, width())) {
    const double grown = growth_[static_cast<std::size_t>(segment.category)]->value();
    if (grown <= 0) continue;
    const QRectF shape(segment.x, 0, segment.width * grown, height());
    // Half the drawn width caps the radius, so a sliver 4 pixels wide gets at most 2.
    fillShape(painter, shape, std::min(radius, shape.width() / 2), categoryColor(segment.category));
  }
}

}  // namespace lanternwick
