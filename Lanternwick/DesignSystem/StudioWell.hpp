#pragma once

// A recess in a card: a rectangle with 12-point corners in the well colour,
// edged by a hairline, that matches and sparklines stand in.

#include <QWidget>

namespace lanternwick {

class StudioWell final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lanternwick
