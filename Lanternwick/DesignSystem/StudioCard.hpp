#pragma once

// The card surface: a rounded rectangle in Studio.surface around a content
// widget, with a shadow that deepens while hovered and an ink border while
// selected. The caller owns the hover and selection states. The widget is the
// card itself, so its place in a layout is its outline; its shadow falls
// outside it and is painted by the page column the card sits in (which has
// room around its content), or else into the card's parent just before the
// parent paints.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QMargins>
#include <QPainter>
#include <QWidget>

namespace lanternwick {

// Set to true on a widget that paints the shadows of the cards inside it.
extern const char* const shadowHostProperty;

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
  // Draws the card's shadow for a card drawn at the rectangle.
  void paintShadow(QPainter& painter, const QRectF& card) const;
  // Whether an ancestor paints this card's shadow.
  bool shadowHosted() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void watchParent();
  void updateShadow();

  QWidget* content_;
  QWidget* watched_ = nullptr;
  double radius_;
  bool selected_ = false;
  bool hovering_ = false;
  AnimatedValue hover_;
  AnimatedValue select_;
};

}  // namespace lanternwick
