#pragma once

// The timing curves of the design system and one animated number that a
// component paints from. With reduced motion every change lands at once.

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

namespace lanternwick {

struct Spring {
  double response = 0.3;  // seconds of one undamped swing
  double damping = 0.7;   // fraction of critical damping
};

// Where a spring released from 0 towards 1 stands after t seconds.
double springPosition(const Spring& spring, double seconds);
// How long the spring takes to settle within a thousandth of its target.
int springMilliseconds(const Spring& spring);

// The toggle's spring (0.3 s, 0.7) and the tab pill's (0.3 s, 0.85).
inline constexpr Spring toggleSpring{0.3, 0.7};
inline constexpr Spring tabSpring{0.3, 0.85};
QEasingCurve springCurve(const Spring& spring);
// A cubic Bézier timing curve from (0, 0) to (1, 1) with two control points.
QEasingCurve bezierCurve(double x1, double y1, double x2, double y2);
QEasingCurve easeOut();

// A number that moves to its target over a duration, repainting its widget.
class AnimatedValue final : public QObject {
  Q_OBJECT
 public:
  AnimatedValue(QWidget* widget, double initial);
  double value() const { return value_; }
  double target() const { return target_; }
  // Moves to the target; lands at once with reduced motion or no duration.
  void animateTo(double target, int milliseconds, const QEasingCurve& curve, int delayMilliseconds = 0);
  void jumpTo(double target);

 signals:
  void changed();

 private:
  QWidget* widget_;
  QVariantAnimation animation_;
  double value_;
  double target_;
};

bool motionReduced();

}  // namespace lanternwick
