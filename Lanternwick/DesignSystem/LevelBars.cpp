/*
 * Draws four bars that rise and fall as sine waves of the clock. No state is kept between frames:
 * each paint computes the heights from the current time, so instances painted at the same moment
 * show the same heights. With reduced motion the bars are equal and still.
 */
#include "Lanternwick/DesignSystem/LevelBars.hpp"

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lanternwick {

LevelBars::LevelBars(std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), motion_(this, {.periodMilliseconds = 1000}) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
  motion_.setWanted(true);
}

std::array<double, 4> LevelBars::heights(double seconds) {
  constexpr std::array<double, 4> phases{0.0, 2.1, 4.2, 1.0};
  std::array<double, 4> result{};
  for (std::size_t i = 0; i < phases.size(); ++i) {
    // The sine is mapped from -1..1 to 0.3..1 of the frame height, and never below 3. At second 0
    // the first bar has sine 0, so 0.5 * 0.7 + 0.3 = 0.65 of the height.
    result[i] = std::max(3.0, ((std::sin(7 * seconds + phases[i]) * 0.5 + 0.5) * 0.7 + 0.3) * frameHeight);
  }
  return result;
}

double LevelBars::referenceSeconds() {
  constexpr qint64 referenceEpoch = 978307200;  // 2001-01-01T00:00:00Z in Unix seconds
  // The subtraction is done in whole milliseconds, and dividing by 1000.0 keeps the fraction that
  // makes the movement smooth.
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - referenceEpoch * 1000) / 1000.0;
}

void LevelBars::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  motion_.paintBeneath(painter, event->region());
  painter.setRenderHint(QPainter::Antialiasing);
  std::array<double, 4> bars{6, 6, 6, 6};
  if (!motionReduced()) bars = heights(referenceSeconds());
  // Rounded rectangles drawn directly: no path to build each frame.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_());
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // Widget y grows downwards, so starting at frameHeight minus the bar's height stands the bars
    // on a common base.
    const QRectF bar(static_cast<double>(i) * (barWidth + barSpacing), frameHeight - bars[i], barWidth, bars[i]);
    painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
  }
}

}  // namespace lanternwick
