#pragma once

// A transparent area that moves its window, whose title bar is hidden: a
// press starts a system move, a double-click zooms (maximises or restores).

#include <QWidget>

namespace lanternwick {

class WindowDragArea : public QWidget {
  Q_OBJECT
 public:
  explicit WindowDragArea(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace lanternwick
