#pragma once

// The design system's push button: four looks (glass, primary, accent,
// ghost) in two sizes. The pill lifts one pixel under the pointer and shrinks
// to 98 % while pressed, so the widget keeps a pixel above and two below the
// pill for the lift and the glass shadow.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>

namespace lanternwick {

class FocusRing;

struct StudioButtonStyle {
  enum class Kind { glass, primary, accent, ghost };
  enum class Size { small, regular };
  Kind kind = Kind::glass;
  Size size = Size::regular;

  int height() const { return size == Size::regular ? 32 : 26; }
  int horizontalPadding() const;
  double cornerRadius() const { return size == Size::regular ? 10 : 8; }
  int fontPixelSize() const { return size == Size::regular ? 13 : 12; }
};

class StudioButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr QMargins chrome{0, 1, 0, 2};

  StudioButton(const QString& title, StudioButtonStyle style, QWidget* parent = nullptr);
  void setStudioStyle(StudioButtonStyle style);
  StudioButtonStyle studioStyle() const { return style_; }

  // The pill at rest, in widget coordinates.
  QRectF pillRect() const;
  bool hovering() const { return hovering_; }
  // Whether the pill is drawn one pixel up now.
  bool lifted() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void changeEvent(QEvent* event) override;

 private:
  void updateMotion();
  void paintButton(QPainter& painter);

  StudioButtonStyle style_;
  bool hovering_ = false;
  AnimatedValue hover_;  // 0 at rest, 1 under the pointer
  AnimatedValue press_;  // 0 released, 1 pressed
  AnimatedValue lift_;   // 0 or 1 pixel up
  FocusRing* focusRing_;
};

// A small button of the given kind with a symbol before its title (or
// alone, when the title is empty).
StudioButton* symbolButton(const QString& title, const QString& symbol, StudioButtonStyle::Kind kind,
                           QWidget* parent = nullptr);

}  // namespace lanternwick
