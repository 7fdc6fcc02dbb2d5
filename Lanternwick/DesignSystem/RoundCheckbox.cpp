/*
 * Paints a tick whose state switches at once while its check mark follows an animated progress.
 * The disc and ring obey the state, the mark obeys the progress, so after switching off the ring
 * is back while the mark still shrinks away.
 */
#include "Lanternwick/DesignSystem/RoundCheckbox.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QPainter>

namespace lanternwick {

RoundCheckbox::RoundCheckbox(bool isOn, bool isEnabled, QWidget* parent)
    : QWidget(parent), isOn_(isOn), isEnabled_(isEnabled), check_(this, isOn ? 1 : 0) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void RoundCheckbox::setOn(bool isOn) {
  if (isOn == isOn_) return;
  isOn_ = isOn;
  check_.animateTo(isOn ? 1 : 0, springMilliseconds(spring), springCurve(spring));
  update();
}

// Changes only the ring's strength; the widget's own enabled state is left alone.
void RoundCheckbox::setEnabledLook(bool isEnabled) {
  isEnabled_ = isEnabled;
  update();
}

QColor RoundCheckbox::ringColor() const {
  if (isOn_) return QColor(0, 0, 0, 0);
  return Studio::color(Studio::ink3, isEnabled_ ? 1.0 : 0.4);
}

void RoundCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, side, side);
  const double radius = side / 2.0;
  if (isOn_) {
    // The glow about the disc, clipped to the frame it has.
    drawShadow(painter, circle, radius, Studio::color(Studio::ink, 0.3), 6, QPointF(0, 0));
    fillShape(painter, circle, radius, Studio::color(Studio::ink));
  }
  innerBorder(painter, circle, radius, 1.5, ringColor());
  const double progress = check_.value();
  if (progress > 0) {
    // Fades in while it scales up from 0.3 about the centre.
    const double scale = 0.3 + 0.7 * progress;
    // At a progress of 0.5 the scale is 0.65 and the mark 7.8 wide.
    const double glyph = 12 * scale;
    // A spring may pass 1 before it settles. The size is free to follow it, but opacity must stay
    // within 0 to 1.
    painter.setOpacity(std::clamp(progress, 0.0, 1.0));
    paintSymbol(painter, QStringLiteral("checkmark"),
                QRectF(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                Studio::color(Studio::ground), StudioWeight::heavy);
  }
}

}  // namespace lanternwick
