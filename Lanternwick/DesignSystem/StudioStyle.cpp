/*
 * Wraps Fusion, replacing the scroll bar's measures, geometry and painting and adding Return and
 * Enter to buttons. subControlRect alone decides where the handle lies: Qt uses it for hit testing
 * and drawComplexControl for painting, so the two agree. polish installs the style as an event
 * filter on buttons and unpolish takes it off; eventFilter first claims the key from shortcuts,
 * then clicks on the press that follows.
 */
#include "Lanternwick/DesignSystem/StudioStyle.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace lanternwick {

StudioStyle::StudioStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int StudioStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return minimumHandleLength;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QRect StudioStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                  const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
  const QRect groove = bar->rect;
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const int length = horizontal ? groove.width() : groove.height();
  // Widened to 64 bits before the subtraction, because the distance between two extreme int bounds
  // does not fit in an int.
  const qint64 range = static_cast<qint64>(bar->maximum) - bar->minimum;
  int handle = length;
  if (range > 0) {
    // The handle's share of the groove is the page's share of the content: a length of 300, a
    // range of 900 and a page of 300 give 75.
    handle = static_cast<int>(static_cast<qint64>(length) * bar->pageStep / (range + bar->pageStep));
    // A result of 3 is raised to 24. In a groove shorter than 24 the lower limit becomes the
    // groove's length, since std::clamp requires its low bound not to exceed the high one.
    handle = std::clamp(handle, std::min(minimumHandleLength, length), length);
  }
  // Only the length the handle leaves free is travelled. In the example that is 225, so position
  // 300 starts the handle at 75 and position 900 at 225, where it ends flush with the groove.
  const int start =
      sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
  const auto along = [&](int from, int size) {
    return horizontal ? QRect(groove.left() + from, groove.top(), size, groove.height())
                      : QRect(groove.left(), groove.top() + from, groove.width(), size);
  };
  switch (part) {
    case SC_ScrollBarGroove: return groove;
    case SC_ScrollBarSlider: return along(start, handle);
    case SC_ScrollBarSubPage: return along(0, start);
    case SC_ScrollBarAddPage: return along(start + handle, length - start - handle);
    // No arrow buttons, and no first or last buttons.
    default: return {};
  }
}

void StudioStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // With nothing to scroll, no handle is drawn.
  if (bar->maximum <= bar->minimum) return;
  const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
  // Two pixels come off each side, ends included: a slider 10 thick and 24 long is painted 6 by
  // 20, while the full rectangle still takes the pointer.
  const double inset = (scrollBarExtent - handleThickness) / 2.0;
  const QRectF handle = QRectF(slider).adjusted(inset, inset, -inset, -inset);
  const bool active =
      (bar->activeSubControls & SC_ScrollBarSlider) || (bar->state & State_Sunken) || (bar->state & State_MouseOver);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  fillShape(*painter, handle, handleThickness / 2.0, Studio::color(Studio::ink3, active ? 0.75 : 0.45));
  painter->restore();
}

void StudioStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Qt keeps a filter object only once per watched object, so polishing a button again does not
  // make a key click twice.
  if (qobject_cast<QAbstractButton*>(widget)) widget->installEventFilter(this);
}

void StudioStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QAbstractButton*>(widget)) widget->removeEventFilter(this);
  QProxyStyle::unpolish(widget);
}

// Qt's own buttons take Return only as a dialog's default; a row, a link or
// a button in a window runs on it as it does on Space, before a shortcut of
// its page for the same key (Return for Review…). A held key runs it once.
bool StudioStyle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
    return QProxyStyle::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* button = qobject_cast<QAbstractButton*>(watched);
  const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, which is therefore ignored; with Shift, Ctrl or
  // another modifier the key keeps its usual handling.
  if (!button || !returnKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
      qobject_cast<QDialog*>(button->window()))
    return QProxyStyle::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary press, handled below.
    event->accept();
    return true;
  }
  // Repeats are swallowed without a click, so a held key does not travel on to the button's
  // parents.
  if (button->isEnabled() && !key->isAutoRepeat()) button->click();
  return true;
}

}  // namespace lanternwick
