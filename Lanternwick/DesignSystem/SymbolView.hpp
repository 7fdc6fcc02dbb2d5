#pragma once

// A symbol of the design system centred in a fixed box, in a token's colour
// at each paint, optionally turned and on a rounded square of another token.

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QWidget>

namespace lanternwick {

class SymbolView final : public QWidget {
  Q_OBJECT
 public:
  SymbolView(QString name, const StudioToken& ink, QSize box, double symbolSide, StudioWeight weight,
             QWidget* parent = nullptr);
  void setSymbol(QString name);
  void setInk(const StudioToken& ink);
  void setRotation(double degrees);
  void setBackdrop(const StudioToken* fill, double radius);
  QString symbol() const { return name_; }
  // Its box, for a parent that places it by its hint.
  QSize sizeHint() const override { return minimumSize(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  const StudioToken* ink_;
  double symbolSide_;
  StudioWeight weight_;
  double rotation_ = 0;
  const StudioToken* fill_ = nullptr;
  double radius_ = 0;
};

}  // namespace lanternwick
