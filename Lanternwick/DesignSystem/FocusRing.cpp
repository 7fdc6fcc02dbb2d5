/*
 * Watches a control's events to remember whether its focus came from the keyboard, and draws a
 * border while that holds and the control or its watched part has focus. The control either calls
 * paint from its own drawing or gets a child frame that does so above its children. The event
 * filter only observes: it returns false, so events go on to their widget.
 */
#include "Lanternwick/DesignSystem/FocusRing.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"

#include <QChildEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>

namespace lanternwick {
namespace {

// A focus frame, so screen readers leave it out of the control's children.
class RingFrame final : public QFocusFrame {
 public:
  // The frame isn't attached with setWidget, so it takes its first geometry here and later ones
  // from the ring's filter. It keeps a reference to the ring, which must exist whenever it paints.
  RingFrame(const FocusRing& ring, double radius, QWidget* control)
      : QFocusFrame(control), ring_(ring), radius_(radius) {
    setGeometry(control->rect());
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ring_.shown()) return;
    QPainter painter(this);
    ring_.paint(painter, QRectF(rect()), radius_);
  }

 private:
  const FocusRing& ring_;
  double radius_;
};

}  // namespace

FocusRing::FocusRing(QWidget* control) : QObject(control), control_(control) { control_->installEventFilter(this); }

bool FocusRing::shown() const { return fromKeyboard_ && (control_->hasFocus() || (part_ && part_->hasFocus())); }

// One part is held at a time: after a second call, events from the earlier part are ignored. The
// pointer is used on every shown(), so the part must live as long as the ring is in use.
void FocusRing::watch(QWidget* part) {
  part_ = part;
  part_->installEventFilter(this);
}

FocusRing* FocusRing::over(QWidget* control, double radius) {
  auto* ring = new FocusRing(control);
  // Creating the frame sends the control a ChildAdded event while frame_ is still null, so the
  // filter doesn't act on the frame itself.
  ring->frame_ = new RingFrame(*ring, radius, control);
  return ring;
}

void FocusRing::movedByKeyboard() {
  fromKeyboard_ = true;
  repaint();
}

void FocusRing::repaint() {
  control_->update();
  if (frame_) frame_->update();
}

void FocusRing::paint(QPainter& painter, const QRectF& shape, double radius) const {
  if (shown()) innerBorder(painter, shape, radius, width, Studio::color(token));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_ && (!part_ || watched != part_)) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: fromKeyboard_ = true; break;
        // Coming back to the window or from a menu keeps how focus came.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: break;
        default: fromKeyboard_ = false; break;
      }
      repaint();
      break;
    // The flag survives losing focus. After Tab, switching to another window hides the ring, and
    // coming back shows it again because the reason is then ActiveWindowFocusReason.
    case QEvent::FocusOut: repaint(); break;
    // A click on a control the keyboard focused hands it to the mouse.
    case QEvent::MouseButtonPress:
      if (fromKeyboard_) {
        fromKeyboard_ = false;
        repaint();
      }
      break;
    case QEvent::Resize:
      // Only the control's own size matters; a resize of the watched part leaves the frame alone.
      if (frame_ && watched == control_) frame_->setGeometry(control_->rect());
      break;
    // A child added later would cover the frame.
    case QEvent::ChildAdded:
      if (frame_ && watched == control_ && static_cast<QChildEvent*>(event)->child()->isWidgetType()) frame_->raise();
      break;
    default: break;
  }
  return false;
}

}  // namespace lanternwick
