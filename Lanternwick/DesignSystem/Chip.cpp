/*
 * Paints a one-line label whose tint comes in one of two forms: a token looked up at each use, or
 * a fixed colour kept in color_. sizeHint() and paintEvent() both take their font from chipFont(),
 * so the width measured is the width of the text drawn.
 */
#include "Lanternwick/DesignSystem/Chip.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {

Chip::Chip(const QString& text, const StudioToken* tint, bool monospaced, QWidget* parent)
    : QWidget(parent), text_(text), token_(tint), monospaced_(monospaced) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

Chip::Chip(const QString& text, const QColor& tint, bool monospaced, QWidget* parent)
    : QWidget(parent), text_(text), color_(tint), monospaced_(monospaced) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

QColor Chip::chipColor() const {
  // A fixed colour wins; without one, a null token falls back to ink2.
  if (color_) return *color_;
  return Studio::color(token_ ? *token_ : Studio::ink2);
}

QFont Chip::chipFont() const {
  return monospaced_ ? Studio::mono(11, StudioWeight::medium) : Studio::font(11, StudioWeight::medium);
}

QSize Chip::sizeHint() const {
  // The 16 is the 8 that paintEvent() keeps free at each side; a 40.2 wide text gives 41 + 16 =
  // 57.
  return {static_cast<int>(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text_))) + 16, 20};
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = chipColor();
  QColor fill = color;
  // Multiplied, not replaced, so a translucent tint stays in proportion: alpha 0.5 fills at 0.055.
  fill.setAlphaF(color.alphaF() * static_cast<float>(fillOpacity));
  fillShape(painter, QRectF(rect()), 6, fill);
  painter.setFont(chipFont());
  painter.setPen(color);
  painter.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace lanternwick
