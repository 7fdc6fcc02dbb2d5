#pragma once

// The mark of keyboard focus every focusable control of the design system
// shows: a 2-pixel line in Studio.accent drawn inside the control's shape (so
// it never grows the control), only while the control has focus that came
// from the keyboard (Tab, Backtab, a shortcut, or a key moving between the
// control's own parts). A click focuses a control too, and shows nothing.
// A control makes one for itself and paints it over its own drawing; a
// control whose look is made of child widgets (a row over a card, a header
// over labels) has one drawn over them with `over`.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace lanternwick {

class FocusRing final : public QObject {
  Q_OBJECT
 public:
  static constexpr double width = 2;
  static constexpr const StudioToken& token = Studio::accent;

  explicit FocusRing(QWidget* control);
  // A ring drawn over the control's children, around its whole rectangle
  // with the corner radius, by a frame that follows the control's size and
  // stays above what it shows (and out of screen readers' way).
  static FocusRing* over(QWidget* control, double radius);

  // Whether the ring shows now.
  bool shown() const;
  // Focus on the part (a field's edit) counts as the control's own.
  void watch(QWidget* part);
  // The control moved its focus between its own parts by a key: the ring
  // shows even if a click focused it.
  void movedByKeyboard();
  // The ring inside the rounded rectangle, when it shows.
  void paint(QPainter& painter, const QRectF& shape, double radius) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void repaint();

  QWidget* control_;
  QWidget* part_ = nullptr;
  bool fromKeyboard_ = false;
  QWidget* frame_ = nullptr;
};

}  // namespace lanternwick
