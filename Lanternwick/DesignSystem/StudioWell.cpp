/*
 * Fills and outlines one rounded rectangle, with both colours resolved at each paint.
 */
#include "Lanternwick/DesignSystem/StudioWell.hpp"

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lanternwick {

void StudioWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // A stroke straddles its path, so half a pixel of inset keeps the 1-wide outline inside the
  // widget.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(shape, Studio::color(Studio::well));
  painter.setPen(QPen(Studio::color(Studio::line), 1));
  painter.drawPath(shape);
}

}  // namespace lanternwick
