/*
 * Paints a named symbol, turned if asked, over an optional rounded backdrop. Setters store a value
 * and request a repaint; the box stays the size given at construction.
 */
#include "Lanternwick/DesignSystem/SymbolView.hpp"

#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lanternwick {

SymbolView::SymbolView(QString name, const StudioToken& ink, QSize box, double symbolSide, StudioWeight weight,
                       QWidget* parent)
    : QWidget(parent), name_(std::move(name)), ink_(&ink), symbolSide_(symbolSide), weight_(weight) {
  setFixedSize(box);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(QString name) {
  name_ = std::move(name);
  update();
}

void SymbolView::setInk(const StudioToken& ink) {
  ink_ = &ink;
  update();
}

void SymbolView::setRotation(double degrees) {
  rotation_ = degrees;
  update();
}

// A null fill removes the backdrop. The token is kept by pointer, so it must outlive its use here.
void SymbolView::setBackdrop(const StudioToken* fill, double radius) {
  fill_ = fill;
  radius_ = radius;
  update();
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (fill_) {
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(square, Studio::color(*fill_));
  }
  const QPointF centre = QRectF(rect()).center();
  // The origin moves to the centre before the turn, so the symbol spins in place; its box is
  // therefore centred on zero. The backdrop, already drawn, stays upright.
  painter.translate(centre);
  painter.rotate(rotation_);
  const QRectF box(-symbolSide_ / 2, -symbolSide_ / 2, symbolSide_, symbolSide_);
  paintSymbol(painter, name_, box, Studio::color(*ink_), weight_);
}

}  // namespace lanternwick
