/*
 * Paints a rounded fill, its border and a centred symbol, all scaled from one side length and
 * coloured from one tone.
 */
#include "Lanternwick/DesignSystem/IconTile.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QPainter>

#include <cmath>

namespace lanternwick {

IconTile::IconTile(const QString& systemImage, StudioTone tone, double size, QWidget* parent)
    : QWidget(parent), systemImage_(systemImage), tone_(tone), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

QSize IconTile::sizeHint() const {
  // Rounding up keeps a fractional tile whole: a side of 30.5 is painted at 30.5 inside a 31-pixel
  // widget.
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0, 0, size_, size_);
  fillShape(painter, tile, cornerRadius(), Studio::color(tone_, fillOpacity));
  innerBorder(painter, tile, cornerRadius(), 1, Studio::color(tone_, borderOpacity));
  // A side of 50 gives a glyph of 24, drawn from 13 to 37 on both axes.
  const double glyph = 0.48 * size_;
  paintSymbol(painter, systemImage_, QRectF(tile.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
              Studio::color(tone_), StudioWeight::medium);
}

}  // namespace lanternwick
