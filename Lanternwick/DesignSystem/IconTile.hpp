#pragma once

// A square tile with a symbol in a tone: the fill and border are the tone at
// low opacity, the symbol the tone itself at 0.48 of the side. Decorative:
// it takes no clicks and has no accessible name.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QString>
#include <QWidget>

namespace lanternwick {

class IconTile final : public QWidget {
  Q_OBJECT
 public:
  IconTile(const QString& systemImage, StudioTone tone, double size, QWidget* parent = nullptr);

  static constexpr double fillOpacity = 0.12;
  static constexpr double borderOpacity = 0.22;
  double side() const { return size_; }
  double cornerRadius() const { return 0.31 * size_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString systemImage_;
  StudioTone tone_;
  double size_;
};

}  // namespace lanternwick
