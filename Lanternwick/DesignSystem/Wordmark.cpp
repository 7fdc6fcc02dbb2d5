/*
 * Measures and paints one line of text with the same font, so the size sizeHint reports fits what
 * paintEvent draws.
 */
#include "Lanternwick/DesignSystem/Wordmark.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {

Wordmark::Wordmark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setAccessibleName(text());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Wordmark::text() { return QCoreApplication::translate("Wordmark", "Lanternwick"); }

QFont Wordmark::font(double size) {
  QFont face = wordmarkFont(size).value_or(Studio::font(static_cast<int>(std::lround(size)), StudioWeight::bold));
  // The tracking is negative and grows with the size: letters close up by 1.19 pixels at 34 and by
  // 0.63 at 18.
  face.setLetterSpacing(QFont::AbsoluteSpacing, -0.035 * size);
  return face;
}

QSize Wordmark::sizeHint() const {
  const QFontMetricsF metrics(font(size_));
  // Rounded up, with one pixel spare, so a fractional advance does not lose the edge of the last
  // letter.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

void Wordmark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font(size_));
  painter.setPen(Studio::color(Studio::ink));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace lanternwick
