#include "Lanternwick/DesignSystem/CastShadow.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace lanternwick {

CastShadow::CastShadow(QWidget* block, double radius, double opacity, double blur, QPointF offset)
    : QObject(block), block_(block), radius_(radius), opacity_(opacity), blur_(blur), offset_(offset) {
  block_->installEventFilter(this);
  watchParent();
}

void CastShadow::watchParent() {
  if (watched_ == block_->parentWidget()) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = block_->parentWidget();
  if (watched_) watched_->installEventFilter(this);
}

void CastShadow::repaintParent() {
  if (!watched_) return;
  const int reach = static_cast<int>(std::ceil(blur_ + std::abs(offset_.x()) + std::abs(offset_.y()))) + 2;
  watched_->update(block_->geometry().adjusted(-reach, -reach, reach, reach));
}

bool CastShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == block_) {
    if (event->type() == QEvent::ParentChange) watchParent();
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::Hide) {
      repaintParent();
    }
  } else if (watched == watched_ && event->type() == QEvent::Paint && block_->isVisible()) {
    QPainter painter(watched_);
    painter.setRenderHint(QPainter::Antialiasing);
    drawShadow(painter, QRectF(block_->geometry()), radius_, Studio::color(Studio::shadow, opacity_), blur_, offset_);
  }
  return false;
}

}  // namespace lanternwick
