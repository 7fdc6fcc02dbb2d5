/*
 * Fixes its thickness at 1 pixel, stretches along the other axis and fills itself with its token's
 * colour.
 */
#include "Lanternwick/DesignSystem/Hairline.hpp"

#include <QPainter>

namespace lanternwick {

Hairline::Hairline(QWidget* parent) : Hairline(Qt::Horizontal, Studio::line, parent) {}

// The token is kept by address, so it must outlive the line.
Hairline::Hairline(Qt::Orientation orientation, const StudioToken& ink, QWidget* parent) : QWidget(parent), ink_(&ink) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

void Hairline::setInset(int pixels) {
  inset_ = pixels;
  update();
}

void Hairline::paintEvent(QPaintEvent*) {
  // Only the left edge moves: an inset of 18 leaves pixels 0 to 17 empty.
  QPainter(this).fillRect(rect().adjusted(inset_, 0, 0, 0), Studio::color(*ink_));
}

}  // namespace lanternwick
