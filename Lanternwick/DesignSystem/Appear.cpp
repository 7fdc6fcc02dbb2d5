/*
 * Plays a widget's entrance through a temporary graphics effect. A filter object owned by the
 * widget waits for the first Show event, installs the effect at progress 0 and, after the delay,
 * runs an animation that feeds its progress into the effect and removes it at the end.
 */
#include "Lanternwick/DesignSystem/Appear.hpp"

#include "Lanternwick/DesignSystem/Motion.hpp"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace lanternwick {
namespace {

constexpr double rise = 8;

// Draws its widget faded and lowered by the share of the animation still to
// run. It exists only while the animation runs.
class AppearEffect final : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setProgress(double progress) {
    progress_ = progress;
    update();
  }

 protected:
  // The bounds reach down by the full rise, or the lowered picture would be cut off at the
  // widget's bottom edge.
  QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, rise); }
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    painter->setOpacity(progress_);
    // At progress 0.25 the picture is drawn 6 pixels low at a quarter of its opacity.
    painter->drawPixmap(offset + QPointF(0, rise * (1 - progress_)), pixmap);
    painter->restore();
  }

 private:
  double progress_ = 0;
};

class Appearing final : public QObject {
 public:
  Appearing(QWidget* widget, double delay) : QObject(widget), widget_(widget), delay_(delay) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::Show || shown_) return false;
    // Set before the motion check, so a first show under reduced motion uses up the entrance too.
    shown_ = true;
    if (motionReduced()) return false;
    auto* effect = new AppearEffect(widget_);
    widget_->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(500);
    animation->setEasingCurve(bezierCurve(0.2, 0.8, 0.2, 1.0));
    // The widget owns its effect and deletes it when another replaces it, so the animation must
    // not rely on a plain pointer.
    QPointer<AppearEffect> guard(effect);
    connect(animation, &QVariantAnimation::valueChanged, this, [guard](const QVariant& value) {
      if (guard) guard->setProgress(value.toDouble());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
      widget_->setGraphicsEffect(nullptr);
      animation->deleteLater();
    });
    // The animation is the timer's context, so the start is dropped if the widget goes during the
    // delay.
    QTimer::singleShot(static_cast<int>(delay_ * 1000), animation, [animation] { animation->start(); });
    return false;
  }

 private:
  QWidget* widget_;
  double delay_;
  bool shown_ = false;
};

}  // namespace

void appear(QWidget* widget, double delaySeconds) { new Appearing(widget, delaySeconds); }

}  // namespace lanternwick
