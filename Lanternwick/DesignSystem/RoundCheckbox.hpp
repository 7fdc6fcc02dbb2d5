#pragma once

// A round tick for selectable rows: a ring while off (dimmed while disabled),
// an ink disc with a glow and a check mark that springs in while on. It has
// no action of its own and is hidden from accessibility: the row it sits in
// carries the state and changes it.

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QWidget>

namespace lanternwick {

class RoundCheckbox final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int side = 22;
  static constexpr Spring spring{0.3, 0.55};

  explicit RoundCheckbox(bool isOn, bool isEnabled = true, QWidget* parent = nullptr);
  void setOn(bool isOn);
  void setEnabledLook(bool isEnabled);
  bool isOn() const { return isOn_; }
  // The ring's colour now: transparent while on.
  QColor ringColor() const;
  // How far the check mark has sprung in (0 off, 1 on).
  double checkProgress() const { return check_.value(); }

  QSize sizeHint() const override { return {side, side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isOn_;
  bool isEnabled_;
  AnimatedValue check_;
};

}  // namespace lanternwick
