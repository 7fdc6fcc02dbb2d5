#pragma once

// Shapes every component draws: rounded rectangles and capsules, borders
// drawn inside the shape's edge (so they never grow a control), the hairline
// border, and soft shadows taken from a cache of blurred images.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace lanternwick {

struct StudioToken;

QPainterPath roundedShape(const QRectF& rect, double radius);
QPainterPath capsuleShape(const QRectF& rect);

void fillShape(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// A stroke of the given width inside the edge of the rounded rectangle.
void innerBorder(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color);
// The design system's hairline: a 1-pixel inner border in Studio.lineStrong.
void studioHairline(QPainter& painter, const QRectF& rect, double radius);
// A blurred copy of the rounded rectangle in the colour, moved by offset. The
// blur radius is the distance over which the shadow fades out.
void drawShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur, QPointF offset);

}  // namespace lanternwick
