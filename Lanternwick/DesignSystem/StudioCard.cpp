#include "Lanternwick/DesignSystem/StudioCard.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lanternwick {

const char* const shadowHostProperty = "studioPaintsCardShadows";

namespace {

constexpr int transitionMilliseconds = 150;

}  // namespace

StudioCard::StudioCard(QWidget* content, double radius, int padding, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius), hover_(this, 0), select_(this, 0) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->addWidget(content_);
  watchParent();
  connect(&hover_, &AnimatedValue::changed, this, &StudioCard::updateShadow);
}

bool StudioCard::shadowHosted() const {
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (ancestor->property(shadowHostProperty).toBool()) return true;
  }
  return false;
}

void StudioCard::updateShadow() {
  QWidget* host = parentWidget();
  while (host && !host->property(shadowHostProperty).toBool()) host = host->parentWidget();
  if (!host) host = parentWidget();
  if (!host) return;
  host->update(QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-24, -24, 24, 36));
}

void StudioCard::watchParent() {
  if (watched_ == parentWidget()) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = parentWidget();
  if (watched_) watched_->installEventFilter(this);
}

bool StudioCard::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) watchParent();
  // The shadow lies in the parent: it must repaint as the card moves or changes.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) updateShadow();
  return QWidget::event(event);
}

bool StudioCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_ && event->type() == QEvent::Paint && isVisible() && !shadowHosted()) {
    QPainter painter(watched_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, QRectF(geometry()));
  }
  return false;
}

void StudioCard::paintShadow(QPainter& painter, const QRectF& card) const {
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
  fillShape(painter, card, radius_, Studio::color(Studio::ink, 0.04 * select));
  // Selection wins over hover for the border.
  const QColor resting = Studio::mix(Studio::color(Studio::line), Studio::color(Studio::lineStrong), hover);
  if (select > 0) {
    innerBorder(painter, card, radius_, 1 + 0.5 * select, Studio::mix(resting, Studio::color(Studio::ink, 0.55), select));
  } else {
    innerBorder(painter, card, radius_, 1, resting);
  }
}

}  // namespace lanternwick
