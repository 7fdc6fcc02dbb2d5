#include "Lanternwick/DesignSystem/Backdrop.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace lanternwick {
namespace {

// How many backdrops are drawing their ancestors now. Drawing one backdrop
// paints the ancestors it shares with every other animated widget in the
// window; a paint event that comes of it changed nothing beneath anyone, and
// taking it as a change made nested or neighbouring motions (a live dot
// inside a breathing tile) draw each other's backdrops again in turn.
int capturesRunning = 0;

// Draws the part of `source` under `area` (source coordinates) into the
// image, whose top left is the area's.
void drawInto(QImage& image, QWidget* source, const QRect& area, QWidget::RenderFlags flags) {
  const QRegion region = QRegion(area) & source->rect();
  if (region.isEmpty()) return;
  // render() puts the region's top left at the offset.
  source->render(&image, region.boundingRect().topLeft() - area.topLeft(), region, flags);
}

}  // namespace

Backdrop::Backdrop(QWidget* widget) : widget_(widget) {}

Backdrop::~Backdrop() { stopWatching(); }

void Backdrop::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  widget_->setAttribute(Qt::WA_OpaquePaintEvent, on_);
  if (on_) {
    stale_ = true;
    watchAncestors();
  } else {
    stopWatching();
    image_ = QImage();
  }
}

void Backdrop::watchAncestors() {
  stopWatching();
  widget_->installEventFilter(this);
  watched_.emplace_back(widget_);
  for (QWidget* each = widget_->parentWidget(); each; each = each->isWindow() ? nullptr : each->parentWidget()) {
    each->installEventFilter(this);
    watched_.emplace_back(each);
  }
}

void Backdrop::stopWatching() {
  for (const QPointer<QWidget>& each : watched_)
    if (each) each->removeEventFilter(this);
  watched_.clear();
}

void Backdrop::capture() {
  const qreal scale = widget_->devicePixelRatioF();
  image_ = QImage(widget_->size() * scale, QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(scale);
  image_.fill(Qt::transparent);
  ++capturesRunning;
  std::vector<QWidget*> ancestors;
  for (QWidget* each = widget_; !each->isWindow() && each->parentWidget(); each = each->parentWidget())
    ancestors.push_back(each->parentWidget());
  std::reverse(ancestors.begin(), ancestors.end());
  for (std::size_t index = 0; index < ancestors.size(); ++index) {
    QWidget* ancestor = ancestors[index];
    const QRect area(widget_->mapTo(ancestor, QPoint(0, 0)), widget_->size());
    // The ancestor alone, then its children below the next one down, whole.
    drawInto(image_, ancestor, area, ancestor->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    const QObject* next = index + 1 < ancestors.size() ? ancestors[index + 1] : widget_;
    for (QObject* child : ancestor->children()) {
      if (child == next) break;
      auto* sibling = qobject_cast<QWidget*>(child);
      if (!sibling || sibling->isWindow() || !sibling->isVisible() || !sibling->geometry().intersects(area)) continue;
      drawInto(image_, sibling, area.translated(-sibling->pos()), QWidget::DrawChildren);
    }
  }
  --capturesRunning;
  ++version_;
}

quint64 Backdrop::version() {
  if (!on_) return version_;
  const QPoint place = widget_->mapTo(widget_->window(), QPoint(0, 0));
  const qreal scale = widget_->devicePixelRatioF();
  if (stale_ || place != place_ || image_.devicePixelRatio() != scale || image_.size() != widget_->size() * scale) {
    capture();
    place_ = place;
    stale_ = false;
  }
  return version_;
}

void Backdrop::paint(QPainter& painter, const QRegion& area) {
  if (!on_) return;
  (void)version();
  const qreal scale = widget_->devicePixelRatioF();
  // Only the part being painted is drawn; the paint event's clip keeps it
  // to the area. It replaces what the store held there: the widget is opaque.
  const QRect part = area.boundingRect() & widget_->rect();
  const QPainter::CompositionMode mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(part, image_, QRectF(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale));
  painter.setCompositionMode(mode);
}

bool Backdrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      // An ancestor's repaint leaves out the opaque widget itself, so one
      // that covered it shows as an area touching it.
      if (capturesRunning == 0 && watched != widget_) {
        auto* ancestor = static_cast<QWidget*>(watched);
        const QRect around = QRect(widget_->mapTo(ancestor, QPoint(0, 0)), widget_->size()).adjusted(-1, -1, 1, 1);
        if (static_cast<QPaintEvent*>(event)->region().intersects(around)) stale_ = true;
      }
      break;
    case QEvent::ParentChange:
      stale_ = true;
      watchAncestors();
      break;
    default: break;
  }
  return false;
}

}  // namespace lanternwick
