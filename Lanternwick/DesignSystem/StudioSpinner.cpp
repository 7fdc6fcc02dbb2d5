/*
 * Draws a ring of twelve spokes whose fade steps round with the phase of a looping motion, which
 * the constructor asks for at once.
 */
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int spokes = 12;

}  // namespace

StudioSpinner::StudioSpinner(int side, QWidget* parent)
    : QWidget(parent), side_(side), turn_(this, {.periodMilliseconds = 1000, .steps = spokes}) {
  setFixedSize(side_, side_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  turn_.setWanted(true);
}

void StudioSpinner::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  turn_.paintBeneath(painter, event->region());
  painter.setRenderHint(QPainter::Antialiasing);
  // A phase of 0.5 makes spoke 6 the leading one; a phase that rounds up to 12 wraps to spoke 0,
  // where the lead also rests while the motion is not running.
  const int lead = spinning() ? static_cast<int>(std::lround(turn_.phase() * spokes)) % spokes : 0;
  const double radius = side_ / 2.0;
  const double width = std::max(1.5, side_ / 9.0);
  painter.translate(rect().center() + QPointF(0.5, 0.5));
  for (int i = 0; i < spokes; ++i) {
    // The leading spoke is darkest; the ones behind it fade.
    const int behind = (lead - i + spokes) % spokes;
    // The opacity falls evenly from 1.0 at the lead to 0.25 at the spoke 11 behind it.
    const QColor color = Studio::color(Studio::ink2, 1.0 - 0.75 * behind / (spokes - 1));
    painter.save();
    painter.rotate(360.0 * i / spokes);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + width / 2));
    painter.restore();
  }
}

}  // namespace lanternwick
