/*
 * Computes spring and Bézier timing and drives a number along such a curve. A spring is solved as
 * a function of time, and its settling time is used to squeeze that function into the 0 to 1
 * progress an easing curve works with. AnimatedValue feeds each frame into its value, repaints the
 * widget and signals the change, or jumps straight to the target when there is nothing to animate.
 */
#include "Lanternwick/DesignSystem/Motion.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"

#include <QTimer>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace lanternwick {

double springPosition(const Spring& spring, double seconds) {
  const double omega = 2 * std::numbers::pi / spring.response;
  const double zeta = spring.damping;
  // At critical damping the oscillating form below would divide by zero, so this form takes over
  // from 1 upwards.
  if (zeta >= 1) return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
  const double damped = omega * std::sqrt(1 - zeta * zeta);
  const double envelope = std::exp(-zeta * omega * seconds);
  return 1 - envelope * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

int springMilliseconds(const Spring& spring) {
  const double omega = 2 * std::numbers::pi / spring.response;
  // Solves exp(-damping * omega * t) = 1/1000 for t. The toggle's spring gives 472 ms and the
  // tab's 389 ms. Response and damping must be above zero.
  return static_cast<int>(std::ceil(std::log(1000.0) / (spring.damping * omega) * 1000));
}

namespace {

// QEasingCurve takes a plain function, so each spring in use gets one.
qreal toggleSpringCurve(qreal progress) {
  // Progress becomes real time again only if the animation runs for springMilliseconds; another
  // duration stretches the spring.
  return springPosition(toggleSpring, progress * springMilliseconds(toggleSpring) / 1000.0);
}
qreal tabSpringCurve(qreal progress) {
  return springPosition(tabSpring, progress * springMilliseconds(tabSpring) / 1000.0);
}

}  // namespace

QEasingCurve springCurve(const Spring& spring) {
  QEasingCurve curve;
  // Damping alone decides: 0.85 takes the tab curve, 0.7 the toggle's. A spring with other
  // constants needs its own function and a case here.
  curve.setCustomType(spring.damping >= 0.8 ? tabSpringCurve : toggleSpringCurve);
  return curve;
}

QEasingCurve bezierCurve(double x1, double y1, double x2, double y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

QEasingCurve easeOut() { return bezierCurve(0, 0, 0.58, 1); }

bool motionReduced() { return Appearance::shared().reduceMotion(); }

AnimatedValue::AnimatedValue(QWidget* widget, double initial)
    : QObject(widget), widget_(widget), value_(initial), target_(initial) {
  animation_.setStartValue(initial);
  animation_.setEndValue(initial);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    value_ = value.toDouble();
    widget_->update();
    emit changed();
  });
}

void AnimatedValue::jumpTo(double target) {
  animation_.stop();
  target_ = target;
  value_ = target;
  widget_->update();
  emit changed();
}

void AnimatedValue::animateTo(double target, int milliseconds, const QEasingCurve& curve, int delayMilliseconds) {
  if (target == target_ && animation_.state() != QAbstractAnimation::Running) {
    // A spring curve ends within about a thousandth of its target, so a repeated request settles
    // the remainder.
    if (value_ != target) jumpTo(target);
    return;
  }
  if (motionReduced() || milliseconds <= 0 || !widget_->isVisible()) {
    jumpTo(target);
    return;
  }
  animation_.stop();
  target_ = target;
  // Starts from the value now drawn, so a change of direction halfway, say at 0.4, doesn't jump.
  animation_.setStartValue(value_);
  animation_.setEndValue(target);
  animation_.setDuration(milliseconds);
  animation_.setEasingCurve(curve);
  if (delayMilliseconds > 0) {
    QTimer::singleShot(delayMilliseconds, this, [this, target] {
      // A different target set during the delay makes this start void.
      if (target_ == target) animation_.start();
    });
  } else {
    animation_.start();
  }
}

}  // namespace lanternwick
