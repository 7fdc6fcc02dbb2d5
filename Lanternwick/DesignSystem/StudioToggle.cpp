/*
 * Draws a labelled switch and moves its knob as the checked state changes. One number, position_,
 * drives the picture: knobRect() turns it into a place and paintEvent() into a colour mix. A state
 * set from code jumps that number to its end, while a click springs it there. The track is both
 * what is drawn and what can be clicked.
 */
#include "Lanternwick/DesignSystem/StudioToggle.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int labelGap = 16;
constexpr int minimumSpacer = 8;

QFont labelFont() { return Studio::font(13, StudioWeight::regular); }

}  // namespace

StudioToggle::StudioToggle(const QString& label, QWidget* parent)
    : QAbstractButton(parent), position_(this, 0), focusRing_(new FocusRing(this)) {
  setText(label);
  setCheckable(true);
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) { setAccessibleDescription(on ? "On" : "Off"); });
  // toggled fires only on a change, so the starting state has to be described by hand.
  setAccessibleDescription("Off");
}

QSize StudioToggle::sizeHint() const {
  const QFontMetricsF metrics(labelFont());
  // A label 100 wide asks for 100 + 2 * 16 + 8 + 36 = 176; without a label, only the track's width
  // is asked for.
  const double labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 2 * labelGap + minimumSpacer;
  return {static_cast<int>(std::ceil(labelWidth + trackSize.width())),
          static_cast<int>(std::ceil(std::max(trackSize.height(), metrics.height())))};
}

QSize StudioToggle::minimumSizeHint() const { return sizeHint(); }

QRectF StudioToggle::trackRect() const {
  return QRectF(width() - trackSize.width(), (height() - trackSize.height()) / 2, trackSize.width(),
                trackSize.height());
}

QRectF StudioToggle::knobRect() const {
  const QRectF track = trackRect();
  // The knob keeps 2 from each end of the track, so it travels 36 - 18 - 4 = 14: its left edge
  // goes from 2 to 16 within the track. A position beyond 1 carries it a little further.
  const double travel = track.width() - knobDiameter - 4;
  return QRectF(track.left() + 2 + travel * position_.value(), track.top() + 2, knobDiameter, knobDiameter);
}

bool StudioToggle::hitButton(const QPoint& position) const { return trackRect().contains(position); }

// Qt calls this from setChecked(), but holds it back while it handles a click, so the jump doesn't
// pre-empt the spring in nextCheckState().
void StudioToggle::checkStateSet() {
  position_.jumpTo(isChecked() ? 1 : 0);
  QAbstractButton::checkStateSet();
}

void StudioToggle::nextCheckState() {
  // The base call flips the state, so it must come before isChecked() is read for the spring's
  // target.
  QAbstractButton::nextCheckState();
  position_.animateTo(isChecked() ? 1 : 0, springMilliseconds(toggleSpring), springCurve(toggleSpring));
}

void StudioToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so label, track and knob all fade together.
  if (!isEnabled()) painter.setOpacity(0.45);
  painter.setFont(labelFont());
  painter.setPen(Studio::color(Studio::ink));
  const QRectF track = trackRect();
  painter.drawText(QRectF(0, 0, track.left() - labelGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont()).elidedText(text(), Qt::ElideRight, track.left() - labelGap));

  // The colours cross-fade with the knob's travel; the spring's overshoot
  // moves the knob but never the colours past their ends.
  const double on = std::clamp(position_.value(), 0.0, 1.0);
  fillShape(painter, track, track.height() / 2,
            Studio::mix(Studio::color(Studio::lineStrong), Studio::color(Studio::ink), on));
  // Painted between track and knob, so the knob and its shadow lie on top of the ring.
  focusRing_->paint(painter, track, track.height() / 2);
  const QRectF knob = knobRect();
  drawShadow(painter, knob, knobDiameter / 2, QColor(0, 0, 0, qRound(0.3 * 255)), 1.5, QPointF(0, 1));
  fillShape(painter, knob, knobDiameter / 2, Studio::mix(QColor(Qt::white), Studio::color(Studio::ground), on));
}

}  // namespace lanternwick
