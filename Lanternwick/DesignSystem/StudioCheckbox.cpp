/*
 * A check box that paints its own box, tick, focus ring and label, and leaves toggling and
 * keyboard handling to QAbstractButton. The box keeps a margin of the ring's width plus 1 at the
 * left, and the size hints allow the same around it, so the ring fits inside the widget. The label
 * takes the width that is left.
 */
#include "Lanternwick/DesignSystem/StudioCheckbox.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr double labelGap = 8;
constexpr double ringWidth = FocusRing::width;
constexpr double boxRadius = 4;
// Ties the public indent to the spacing used here: changing one without the other stops the build.
static_assert(StudioCheckbox::labelIndent == ringWidth + 1 + StudioCheckbox::boxSide + labelGap);

}  // namespace

StudioCheckbox::StudioCheckbox(const QString& label, QWidget* parent)
    : QAbstractButton(parent), labelToken_(&Studio::ink), focusRing_(new FocusRing(this)) {
  setText(label);
  setCheckable(true);
  setFont(Studio::font(13, StudioWeight::regular));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StudioCheckbox::setLabelToken(const StudioToken& token) {
  // Only the address is kept, so the token must outlive the check box. Its colour is looked up at
  // each paint.
  labelToken_ = &token;
  update();
}

QRectF StudioCheckbox::boxRect() const { return QRectF(ringWidth + 1, (height() - boxSide) / 2, boxSide, boxSide); }

QSize StudioCheckbox::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double labelWidth = text().isEmpty() ? 0 : labelGap + metrics.horizontalAdvance(text());
  return {static_cast<int>(std::ceil(2 * (ringWidth + 1) + boxSide + labelWidth)),
          static_cast<int>(std::ceil(std::max(boxSide + 2 * (ringWidth + 1), metrics.height())))};
}

// Leaves out the label, so a tight layout can narrow the widget; painting then elides the text.
QSize StudioCheckbox::minimumSizeHint() const {
  return {static_cast<int>(std::ceil(2 * (ringWidth + 1) + boxSide)), sizeHint().height()};
}

// The label answers a click as the box does, as a stock check box's does.
bool StudioCheckbox::hitButton(const QPoint& position) const { return rect().contains(position); }

void StudioCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF box = boxRect();
  // The ring's rectangle starts at x = 0, as the box's left margin is exactly this outset. The
  // radius grows by the same amount, which keeps the ring's corners concentric with the box's.
  focusRing_->paint(painter, box.adjusted(-ringWidth - 1, -ringWidth - 1, ringWidth + 1, ringWidth + 1),
                    boxRadius + ringWidth + 1);
  if (isChecked()) {
    fillShape(painter, box, boxRadius, Studio::color(Studio::ink));
    const double glyph = 11;
    // The tick is 11 square and starts 5.5 left of and above the box's centre.
    paintSymbol(painter, QStringLiteral("checkmark"),
                QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                Studio::color(Studio::ground), StudioWeight::heavy);
  } else {
    fillShape(painter, box, boxRadius, Studio::color(Studio::fill));
    innerBorder(painter, box, boxRadius, 1.5, Studio::color(Studio::ink3));
  }
  if (text().isEmpty()) return;
  painter.setFont(font());
  painter.setPen(Studio::color(*labelToken_));
  // What remains right of the box and the gap is both the drawing area and the limit for eliding.
  const QRectF label(box.right() + labelGap, 0, width() - box.right() - labelGap, height());
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
}

}  // namespace lanternwick
