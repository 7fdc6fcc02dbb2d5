#pragma once

// The card surface: a rounded rectangle in Studio.surface around a content
// widget, with a shadow that deepens while hovered and an ink border while
// selected. The caller owns the hover and selection states. The widget is the
// card itself, so its place in a layout is its outline; its shadow falls
// outside it, and the card casts it into the page column it sits in (which
// has room around its content), or else into its parent (see CastShadow).

#include "Lanternwick/DesignSystem/CastShadow.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QMargins>
#include <QPainter>
#include <QWidget>

namespace lanternwick {

class StudioCard final : public QWidget {
  Q_OBJECT
 public:
  StudioCard(QWidget* content, double radius = 16, int padding = 0, QWidget* parent = nullptr);

  void setSelected(bool selected);
  void setHovering(bool hovering);
  bool selected() const { return selected_; }
  bool hovering() const { return hovering_; }

  // The card's shape in widget coordinates.
  QRectF cardRect() const;
  QWidget* content() const { return content_; }
  const CastShadow& shadow() const { return *shadow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Draws the card's shadow for a card drawn at the rectangle.
  void paintShadow(QPainter& painter, const QRectF& card) const;

  QWidget* content_;
  double radius_;
  bool selected_ = false;
  bool hovering_ = false;
  AnimatedValue hover_;
  AnimatedValue select_;
  CastShadow* shadow_;
};

}  // namespace lanternwick
