#pragma once

// The soft shadow under a block that falls outside the block's own outline:
// it is painted into the block's parent just before the parent paints its
// children, so the block's place in a layout stays its visible face. A parent
// that fills its own background paints over it; blocks sit in transparent
// containers (as a page column is).

#include <QObject>
#include <QPointF>
#include <QWidget>

namespace lanternwick {

class CastShadow final : public QObject {
  Q_OBJECT
 public:
  // Shadow of `opacity` × Studio.shadow, a rounded rectangle of `radius` the
  // block's size, blurred by `blur` and moved by `offset`.
  CastShadow(QWidget* block, double radius, double opacity, double blur, QPointF offset);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchParent();
  void repaintParent();

  QWidget* block_;
  QWidget* watched_ = nullptr;
  double radius_, opacity_, blur_;
  QPointF offset_;
};

}  // namespace lanternwick
