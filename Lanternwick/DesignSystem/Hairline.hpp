#pragma once

// The 1-pixel line between two rows or under a header, in Studio.line (or
// another token), across its width (or, standing, down its height).

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QWidget>

namespace lanternwick {

class Hairline final : public QWidget {
  Q_OBJECT
 public:
  explicit Hairline(QWidget* parent = nullptr);
  Hairline(Qt::Orientation orientation, const StudioToken& ink, QWidget* parent = nullptr);
  // Leaves the first pixels of a lying line empty, so a line between rows
  // starts under their text rather than under their marks.
  void setInset(int pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const StudioToken* ink_;
  int inset_ = 0;
};

}  // namespace lanternwick
