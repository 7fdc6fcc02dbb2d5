/*
 * Paints a card's surface and border from two animated values, one for hover and one for
 * selection. The setters store the flag at once and let the value follow, so selected() and
 * hovering() give the target, not the look at that moment. The shadow is a separate object that
 * calls back into paintShadow().
 */
#include "Lanternwick/DesignSystem/StudioCard.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lanternwick {

namespace {

constexpr int transitionMilliseconds = 150;

}  // namespace

StudioCard::StudioCard(QWidget* content, double radius, int padding, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius), hover_(this, 0), select_(this, 0) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->addWidget(content_);
  // The hovered shadow (22 blur, 12 down) reaches furthest.
  shadow_ = new CastShadow(
      this, [this](QPainter& painter, const QRectF& card) { paintShadow(painter, card); }, QMargins(24, 24, 24, 36));
  // The shadow isn't drawn by paintEvent(), so it has to be told of each step of the hover
  // animation.
  connect(&hover_, &AnimatedValue::changed, shadow_, &CastShadow::refresh);
}

void StudioCard::paintShadow(QPainter& painter, const QRectF& card) const {
  // At a hover of 0.25 the resting shadow has strength 0.7 × 0.75 = 0.525 and the hovered one
  // 0.25. Blur and offset stay fixed; only the strengths change.
  const double hover = hover_.value();
  // The resting and the hovered shadow cross-fade, so each stays one cached image.
  drawShadow(painter, card, radius_, Studio::color(Studio::shadow, 0.7 * (1 - hover)), 18, QPointF(0, 10));
  drawShadow(painter, card, radius_, Studio::color(Studio::shadow, hover), 22, QPointF(0, 12));
}

void StudioCard::setSelected(bool selected) {
  selected_ = selected;
  select_.animateTo(selected ? 1 : 0, transitionMilliseconds, easeOut());
}

void StudioCard::setHovering(bool hovering) {
  hovering_ = hovering;
  hover_.animateTo(hovering ? 1 : 0, transitionMilliseconds, easeOut());
}

QRectF StudioCard::cardRect() const { return QRectF(rect()); }

void StudioCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  const double hover = hover_.value(), select = select_.value();
  fillShape(painter, card, radius_, Studio::color(Studio::surface));
  // Adds up to 4 % ink over the surface, and nothing while unselected.
  fillShape(painter, card, radius_, Studio::color(Studio::ink, 0.04 * select));
  // Selection wins over hover for the border.
  const QColor resting = Studio::mix(Studio::color(Studio::line), Studio::color(Studio::lineStrong), hover);
  // The border grows with the selection, from 1 to 1.5 wide; halfway through it is 1.25.
  if (select > 0) {
    innerBorder(painter, card, radius_, 1 + 0.5 * select,
                Studio::mix(resting, Studio::color(Studio::ink, 0.55), select));
  } else {
    innerBorder(painter, card, radius_, 1, resting);
  }
}

}  // namespace lanternwick
