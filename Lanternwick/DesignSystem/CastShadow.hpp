#pragma once

// The soft shadow under a block that falls outside the block's own outline.
// The block casts it: it paints it into its host (the nearest ancestor that
// hosts shadows, else its parent) just before the host paints its children,
// so the block's place in a layout stays its visible face. Only a shadow that
// meets the area being painted is drawn, from a cached image.
//
// The area the shadow last covered is repainted whenever the shadow moves,
// changes, hides or goes (the block or an ancestor moved, resized, was hidden
// or deleted), so nothing of it stays behind. A host that fills its own
// background paints over it; blocks sit in transparent containers (as a page
// column is).

#include <QMargins>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace lanternwick {

// Set to true on a widget that has room around its content for the shadows
// of the blocks inside it (the page column).
extern const char* const shadowHostProperty;

class CastShadow final : public QObject {
  Q_OBJECT
 public:
  // Paints the shadow of the block drawn at the rectangle (host coordinates).
  using Painter = std::function<void(QPainter&, const QRectF& block)>;

  // Shadow of `opacity` × Studio.shadow, a rounded rectangle of `radius` the
  // block's size, blurred by `blur` and moved by `offset`, in the block's parent.
  CastShadow(QWidget* block, double radius, double opacity, double blur, QPointF offset);
  // A shadow painted by `paint`, reaching at most `reach` outside the block,
  // in the nearest ancestor that hosts shadows (else the parent).
  CastShadow(QWidget* block, Painter paint, QMargins reach);
  ~CastShadow() override;

  // Repaints the shadow after its look changed (a hover fading in).
  void refresh();
  // The area the shadow covers now, in the host's coordinates (empty while hidden).
  QRect area() const;
  QWidget* host() const { return host_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach();
  void detach();

  QWidget* block_;
  Painter paint_;
  QMargins reach_;
  bool nearestHost_;
  QPointer<QWidget> host_;
  std::vector<QPointer<QWidget>> between_;  // the block's ancestors below the host
  QRect announced_;                         // the area last asked to repaint
};

}  // namespace lanternwick
