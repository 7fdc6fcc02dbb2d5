#pragma once

// Ends text editing when the user presses a mouse button (left or right)
// outside the field being edited, beyond a margin of 32 at the sides and 8
// above and below. The press itself still goes on to what was clicked.

#include <QObject>
#include <QRect>

namespace lanternwick {

class EndEditingOnClickOutside final : public QObject {
  Q_OBJECT
 public:
  static constexpr int sideMargin = 32;
  static constexpr int verticalMargin = 8;

  explicit EndEditingOnClickOutside(QObject* parent = nullptr) : QObject(parent) {}
  // Installs one filter on the application.
  static void install();

  // The area around a field within which a press keeps editing.
  static QRect keepArea(const QRect& fieldBounds);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lanternwick
