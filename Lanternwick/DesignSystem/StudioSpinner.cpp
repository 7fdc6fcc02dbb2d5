#include "Lanternwick/DesignSystem/StudioSpinner.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int spokes = 12;

}  // namespace

StudioSpinner::StudioSpinner(int side, QWidget* parent) : QWidget(parent), side_(side) {
  setFixedSize(side_, side_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  turn_.setStartValue(0);
  turn_.setEndValue(spokes);
  turn_.setDuration(1000);
  turn_.setLoopCount(-1);
  connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(&Appearance::shared(), &Appearance::reduceMotionChanged, this, &StudioSpinner::updateRunning);
}

void StudioSpinner::updateRunning() {
  const bool run = isVisible() && !motionReduced();
  if (run && turn_.state() != QAbstractAnimation::Running) turn_.start();
  if (!run) turn_.stop();
  update();
}

void StudioSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateRunning();
}

void StudioSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateRunning();
}

void StudioSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int lead = spinning() ? turn_.currentValue().toInt() % spokes : 0;
  const double radius = side_ / 2.0;
  const double width = std::max(1.5, side_ / 9.0);
  painter.translate(rect().center() + QPointF(0.5, 0.5));
  for (int i = 0; i < spokes; ++i) {
    // The leading spoke is darkest; the ones behind it fade.
    const int behind = (lead - i + spokes) % spokes;
    const QColor color = Studio::color(Studio::ink2, 1.0 - 0.75 * behind / (spokes - 1));
    painter.save();
    painter.rotate(360.0 * i / spokes);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + width / 2));
    painter.restore();
  }
}

}  // namespace lanternwick
