/*
 * Paints a block's shadow on a widget above it, the host, from an event filter that runs before
 * the host's own paint handler. attach() picks the host and watches it and the widgets between;
 * refresh() asks the host to repaint where the shadow was and where it is now. Both rely on
 * announced_, the area last asked for, to clear the old shadow after a move, a hide or a change of
 * host.
 */
#include "Lanternwick/DesignSystem/CastShadow.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace lanternwick {

// A widget with this property set to true takes the shadows of blocks below it that look for their
// nearest host.
const char* const shadowHostProperty = "studioPaintsCardShadows";

CastShadow::CastShadow(QWidget* block, double radius, double opacity, double blur, QPointF offset)
    : CastShadow(block, {}, {}) {
  // A blur of 24 with offset (0, 8) gives 24 + 0 + 8 + 2 = 34 on each side.
  const int reach = static_cast<int>(std::ceil(blur + std::abs(offset.x()) + std::abs(offset.y()))) + 2;
  reach_ = QMargins(reach, reach, reach, reach);
  // The delegated constructor has already attached in nearest-host mode, so the flag is cleared
  // and attach() run again to settle on the direct parent.
  nearestHost_ = false;
  paint_ = [radius, opacity, blur, offset](QPainter& painter, const QRectF& rect) {
    drawShadow(painter, rect, radius, Studio::color(Studio::shadow, opacity), blur, offset);
  };
  attach();
}

CastShadow::CastShadow(QWidget* block, Painter paint, QMargins reach)
    : QObject(block), block_(block), paint_(std::move(paint)), reach_(reach), nearestHost_(true) {
  block_->installEventFilter(this);
  attach();
}

CastShadow::~CastShadow() {
  // The block goes with its shadow (this is its child). Its host may be going
  // too (the block goes with it), so the area is cleared from the event loop,
  // and only if the host is still there then.
  if (!host_ || announced_.isEmpty()) return;
  QMetaObject::invokeMethod(
      host_,
      [host = host_, area = announced_] {
        if (host) host->update(area);
      },
      Qt::QueuedConnection);
}

void CastShadow::detach() {
  for (const QPointer<QWidget>& each : between_)
    if (each) each->removeEventFilter(this);
  between_.clear();
  if (host_) host_->removeEventFilter(this);
  host_ = nullptr;
}

void CastShadow::attach() {
  QWidget* host = block_->parentWidget();
  if (nearestHost_) {
    while (host && !host->property(shadowHostProperty).toBool()) host = host->parentWidget();
    if (!host) host = block_->parentWidget();
  }
  if (host == host_) return;
  // The old host must clear the shadow before it is forgotten.
  if (host_ && host_->isVisible() && !announced_.isEmpty()) host_->update(announced_);
  announced_ = QRect();
  detach();
  host_ = host;
  if (!host_) return;
  host_->installEventFilter(this);
  // A move of an ancestor below the host moves the shadow too.
  for (QWidget* each = block_->parentWidget(); each && each != host_; each = each->parentWidget()) {
    each->installEventFilter(this);
    between_.emplace_back(each);
  }
}

QRect CastShadow::area() const {
  // An empty area for a hidden block makes refresh() repaint just the old place, which wipes the
  // shadow.
  if (!host_ || !block_->isVisible()) return {};
  return QRect(block_->mapTo(host_, QPoint(0, 0)), block_->size()).marginsAdded(reach_);
}

void CastShadow::refresh() {
  const QRect now = area();
  if (host_ && host_->isVisible()) {
    const QRect dirty = announced_.united(now);
    if (!dirty.isEmpty()) host_->update(dirty);
  }
  announced_ = now;
}

bool CastShadow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == host_ && type == QEvent::Paint) {
    if (!block_->isVisible()) return false;
    const QRect shadow = area();
    if (!static_cast<QPaintEvent*>(event)->region().intersects(shadow)) return false;
    QPainter painter(host_);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(QRect(block_->mapTo(host_, QPoint(0, 0)), block_->size())));
    // The painter closes on return, before the host opens its own, and false lets the host's
    // painting go on.
    return false;
  }
  if (type == QEvent::ParentChange) {
    attach();
    refresh();
  } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide) {
    // The host property may have been set on an ancestor since the last lookup, so showing the
    // block looks again.
    if (watched == block_ && type == QEvent::Show) attach();
    if (watched == block_ || type == QEvent::Move) refresh();
  }
  return false;
}

}  // namespace lanternwick
