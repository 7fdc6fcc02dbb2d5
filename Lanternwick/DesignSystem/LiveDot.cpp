#include "Lanternwick/DesignSystem/LiveDot.hpp"

#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace lanternwick {

LiveDot::LiveDot(StudioTone tone, bool live, double scale, QWidget* parent)
    : QWidget(parent),
      tone_(tone),
      live_(live),
      scale_(scale),
      // A soft ring that grows 14 pixels in 1.8 s, fastest at first. The
      // ring is drawn again only once it grew by a step that shows (a pixel
      // across, a fourteenth of its fade): the slow end of a ping would
      // otherwise repaint it all but unchanged, tick after tick.
      ping_(this, {.periodMilliseconds = 1800, .curve = easeOut(), .steps = 14}) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
  // A dot that was not live when it appeared never starts pinging later.
  ping_.setWanted(live_);
}

QSize LiveDot::sizeHint() const {
  const int side = static_cast<int>(std::ceil((frame + 2 * overflow) * scale_));
  return {side, side};
}

QRectF LiveDot::dotFrame() const {
  const double side = frame * scale_;
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

double LiveDot::pingPhase() const { return pinging() ? ping_.phase() : 0.0; }

void LiveDot::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  ping_.paintBeneath(painter, event->region());
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot = dotFrame();
  const QColor colour = Studio::color(tone_);
  if (live_ && !motionReduced()) {
    const double phase = pingPhase();
    const double ringScale = 1.0 + 1.8 * phase;
    QColor ring = colour;
    ring.setAlphaF(static_cast<float>(colour.alphaF() * 0.6 * (1.0 - phase)));
    const QRectF ringRect(dot.center() - QPointF(dot.width(), dot.height()) * ringScale / 2, dot.size() * ringScale);
    // A plain ellipse: no path to build each frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawEllipse(ringRect);
  }
  painter.drawImage(QPointF(0, 0), still(colour, painter.device()->devicePixelRatioF()));
}

const QImage& LiveDot::still(const QColor& colour, double scale) {
  // The glow and the dot stay the same from frame to frame; only the ring
  // under them grows.
  if (!still_.isNull() && stillColour_ == colour && still_.devicePixelRatio() == scale &&
      still_.size() == size() * scale)
    return still_;
  still_ = QImage(size() * scale, QImage::Format_ARGB32_Premultiplied);
  still_.setDevicePixelRatio(scale);
  still_.fill(Qt::transparent);
  stillColour_ = colour;
  QPainter painter(&still_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot = dotFrame();
  if (tone_ != StudioTone::neutral) {
    QColor glow = colour;
    glow.setAlphaF(static_cast<float>(colour.alphaF() * 0.6));
    drawShadow(painter, dot, dot.width() / 2, glow, 4 * scale_, QPointF(0, 0));
  }
  fillShape(painter, dot, dot.width() / 2, colour);
  return still_;
}

}  // namespace lanternwick
