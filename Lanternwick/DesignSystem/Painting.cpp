/*
 * Draws rounded shapes, inner borders and blurred shadows. A shadow is made in two cached stages:
 * an alpha mask of the shape is blurred, then tinted with an opaque colour. The colour's own alpha
 * is applied only when the image is drawn, so shadows that differ just in strength share one
 * image. Both stages work in device pixels and carry the scale in their cache keys.
 */
#include "Lanternwick/DesignSystem/Painting.hpp"

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QCache>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lanternwick {
namespace {

// One box-blur pass over the alpha channel, along rows or columns.
void boxBlur(QImage& image, int radius, bool horizontal) {
  // Expects one byte per pixel, as in the Alpha8 mask.
  if (radius < 1) return;
  const int width = image.width(), height = image.height();
  const int lines = horizontal ? height : width, length = horizontal ? width : height;
  std::vector<int> source(static_cast<std::size_t>(length));
  const int window = 2 * radius + 1;
  for (int lineIndex = 0; lineIndex < lines; ++lineIndex) {
    const auto at = [&](int i) -> uchar& {
      return horizontal ? image.scanLine(lineIndex)[i] : image.scanLine(i)[lineIndex];
    };
    // The line is copied because results are written in place, and the sum still has to subtract
    // the unblurred values.
    for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = at(i);
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? source[static_cast<std::size_t>(i)] : 0;
    for (int i = 0; i < length; ++i) {
      at(i) = static_cast<uchar>(sum / window);
      const int leaving = i - radius, entering = i + radius + 1;
      if (leaving >= 0) sum -= source[static_cast<std::size_t>(leaving)];
      if (entering < length) sum += source[static_cast<std::size_t>(entering)];
    }
  }
}

// The blurred alpha mask of a rounded rectangle, kept for reuse: cards of one
// size share one image, so a page of cards blurs once.
QImage shadowMask(QSizeF size, double radius, double blur, int& margin, double scale) {
  static QCache<QString, QImage> cache(64);
  // Set before the cache lookup so the caller gets it on a hit too. It is in logical units and
  // leaves room for the blur to fade out.
  margin = static_cast<int>(std::ceil(blur)) + 2;
  const QString key =
      QStringLiteral("%1x%2:%3:%4@%5").arg(size.width()).arg(size.height()).arg(radius).arg(blur).arg(scale);
  if (QImage* found = cache.object(key)) return *found;
  const QSize pixels(static_cast<int>(std::ceil((size.width() + 2 * margin) * scale)),
                     static_cast<int>(std::ceil((size.height() + 2 * margin) * scale)));
  QImage mask(pixels, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(roundedShape(QRectF(QPointF(margin, margin), size), radius), Qt::black);
  }
  // Three box passes approach a Gaussian whose reach is the blur radius.
  const int box = std::max(0, static_cast<int>(std::lround(blur * scale / 3.0)));
  // For blur 12 at scale 2 the box radius is 8, so three passes reach 24 device pixels, or 12
  // logical ones, within the margin of 14.
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(mask, box, true);
    boxBlur(mask, box, false);
  }
  // Set only after painting: the painter above was scaled by hand, and a ratio already on the
  // image would have scaled it a second time.
  mask.setDevicePixelRatio(scale);
  cache.insert(key, new QImage(mask));
  return mask;
}

}  // namespace

QPainterPath roundedShape(const QRectF& rect, double radius) {
  QPainterPath path;
  // A radius over half the shorter side is cut to it: 16 on a 100 by 20 rectangle becomes 10, a
  // capsule.
  const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  path.addRoundedRect(rect, r, r);
  return path;
}

QPainterPath capsuleShape(const QRectF& rect) { return roundedShape(rect, std::min(rect.width(), rect.height()) / 2); }

void fillShape(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  if (color.alpha() == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(roundedShape(rect, radius), color);
  painter.restore();
}

void innerBorder(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color) {
  if (color.alpha() == 0 || width <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double half = width / 2;
  painter.setPen(QPen(color, width));
  painter.setBrush(Qt::NoBrush);
  // A pen straddles its path, so the path moves in by half the width and its radius shrinks as
  // much. With width 1 and radius 8 it runs 0.5 inside at radius 7.5, and the stroke's outer edge
  // meets the rectangle's.
  painter.drawPath(roundedShape(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
  painter.restore();
}

void studioHairline(QPainter& painter, const QRectF& rect, double radius) {
  innerBorder(painter, rect, radius, 1, Studio::color(Studio::lineStrong));
}

void drawShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double blur,
                QPointF offset) {
  if (color.alpha() == 0) return;
  // The tinted image (opaque colour; the alpha is the painter's opacity) is
  // kept too: a page repainting a small rectangle (a live dot) draws each
  // shadow under it from the cache, and a hover fading in tints nothing.
  static QCache<QString, QImage> tintedCache(8 * 1024);  // in KiB
  const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Must match the margin in shadowMask, as a cached image is placed without asking for the mask.
  // For a rectangle at (10, 10), offset (0, 4) and blur 12, the image goes to (-4, 0).
  const int margin = static_cast<int>(std::ceil(blur)) + 2;
  const QPointF place = rect.topLeft() + offset - QPointF(margin, margin);
  QColor opaque = color;
  opaque.setAlpha(255);
  const QString key = QStringLiteral("%1x%2:%3:%4@%5#%6")
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(radius)
                          .arg(blur)
                          .arg(scale)
                          .arg(opaque.rgb(), 0, 16);
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  if (const QImage* tinted = tintedCache.object(key)) {
    painter.drawImage(place, *tinted);
    painter.restore();
    return;
  }
  int maskMargin = 0;
  const QImage mask = shadowMask(rect.size(), radius, blur, maskMargin, scale);
  auto tinted = std::make_unique<QImage>(mask.size(), QImage::Format_ARGB32_Premultiplied);
  tinted->setDevicePixelRatio(scale);
  tinted->fill(Qt::transparent);
  {
    QPainter tint(tinted.get());
    tint.drawImage(QPointF(0, 0), mask);
    // SourceIn keeps the mask's alpha and replaces only the colour, so the fill stays inside the
    // blurred shape.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRectF(QPointF(0, 0), QSizeF(mask.size()) / scale), opaque);
  }
  painter.drawImage(place, *tinted);
  painter.restore();
  const qsizetype cost = std::max<qsizetype>(1, tinted->sizeInBytes() / 1024);
  // The cost is in KiB, at least 1 so that tiny images count too: 256 by 136 pixels at 4 bytes
  // cost 136. The cache takes ownership on insert; an image larger than the whole cache stays with
  // the unique_ptr and is freed here, already drawn.
  if (cost <= tintedCache.maxCost()) tintedCache.insert(key, tinted.release(), cost);
}

}  // namespace lanternwick
