/*
 * Lays out one cap per key from left to right and paints each with its text. The size hint and the
 * painting both take their rectangles from capRects, so the widget's preferred size matches what
 * is drawn.
 */
#include "Lanternwick/DesignSystem/KeyCaps.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

constexpr double capSpacing = 4;
constexpr double capMinimum = 26;
constexpr double capRadius = 7;

QFont capFont() { return Studio::mono(12, StudioWeight::medium); }

}  // namespace

KeyCaps::KeyCaps(QStringList keys, QWidget* parent) : QWidget(parent), keys_(std::move(keys)) {
  // Reads keys_, since the parameter has already been moved from.
  setAccessibleName(keys_.join(QLatin1Char(' ')));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QList<QRectF> KeyCaps::capRects() const {
  const QFontMetricsF metrics(capFont());
  QList<QRectF> caps;
  double x = 0;
  for (const QString& key : keys_) {
    const double padding = key.size() >= 2 ? 6 : 0;
    // The minimum applies before the padding: a single narrow letter gives 26, a short
    // two-character key 26 + 12 = 38, and text 30.2 wide gives 31 + 12 = 43.
    const double width = std::max(capMinimum, std::ceil(metrics.horizontalAdvance(key))) + 2 * padding;
    const double height = std::max(capMinimum, std::ceil(metrics.height()));
    caps.append(QRectF(x, 0, width, height));
    x += width + capSpacing;
  }
  return caps;
}

QSize KeyCaps::sizeHint() const {
  const QList<QRectF> caps = capRects();
  if (caps.isEmpty()) return {0, 0};
  // Measured from the last cap's right edge, so the gap added after it isn't counted. The ledge is
  // added below: a cap 26 high needs 28.
  return {static_cast<int>(std::ceil(caps.back().right())), static_cast<int>(std::ceil(caps.back().bottom() + ledge))};
}

void KeyCaps::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(capFont());
  const QList<QRectF> caps = capRects();
  for (qsizetype i = 0; i < caps.size(); ++i) {
    const QRectF& cap = caps[i];
    // The ledge is the same shape moved down and painted first; the face then covers all but its
    // lower strip.
    fillShape(painter, cap.translated(0, ledge), capRadius, Studio::color(Studio::lineStrong));
    fillShape(painter, cap, capRadius, Studio::color(Studio::raised));
    innerBorder(painter, cap, capRadius, 1, Studio::color(Studio::lineStrong));
    painter.setPen(Studio::color(Studio::ink));
    painter.drawText(cap, Qt::AlignCenter, keys_[i]);
  }
}

}  // namespace lanternwick
