#pragma once

// A switch with its label at the left: the label in ink, a flexible gap, and
// a 36 by 22 track whose knob springs from end to end. Only a click on the
// switch flips it.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QAbstractButton>

namespace lanternwick {

class FocusRing;

class StudioToggle final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr QSizeF trackSize{36, 22};
  static constexpr double knobDiameter = 18;

  explicit StudioToggle(const QString& label, QWidget* parent = nullptr);

  QRectF trackRect() const;
  QRectF knobRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  AnimatedValue position_;  // 0 off, 1 on
  FocusRing* focusRing_;
};

}  // namespace lanternwick
