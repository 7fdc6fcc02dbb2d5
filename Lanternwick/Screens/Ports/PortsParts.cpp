/*
 * Paints the small widgets of the server cards. Setters store their value and ask for a repaint,
 * and paintEvent looks the colour up from its token each time. SymbolView and MiddleElidedText
 * keep a pointer to their token, not a copy, so the token must outlive the widget.
 */
#include "Lanternwick/Screens/Ports/PortsParts.hpp"

#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lanternwick {

QIcon portsSymbolIcon(const QString& name, const QColor& color) {
  QPixmap pixmap(QSize(32, 32));
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintSymbol(painter, name, QRectF(0, 0, 32, 32), color, StudioWeight::semibold);
  // Painting ends before the icon takes the pixmap, which should not be shared while a painter is
  // active on it.
  painter.end();
  return QIcon(pixmap);
}

PortsHairline::PortsHairline(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PortsHairline::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Studio::color(Studio::line)); }

SymbolView::SymbolView(QString name, const StudioToken& ink, QSize box, double symbolSide, StudioWeight weight,
                       QWidget* parent)
    : QWidget(parent), name_(std::move(name)), ink_(&ink), symbolSide_(symbolSide), weight_(weight) {
  setFixedSize(box);
  // Clicks and hover pass through to the widget underneath, so a symbol does not block the row it
  // sits on.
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

// A null fill means no backdrop.
void SymbolView::setBackdrop(const StudioToken* fill, double radius) {
  fill_ = fill;
  radius_ = radius;
  update();
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The backdrop is filled before the painter is turned, so it stays upright while the symbol
  // rotates.
  if (fill_) {
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(square, Studio::color(*fill_));
  }
  const QPointF centre = QRectF(rect()).center();
  painter.translate(centre);
  painter.rotate(rotation_);
  // The origin is now the widget's centre, so a box around zero turns about its own middle: a side
  // of 13 runs from -6.5 to 6.5.
  const QRectF box(-symbolSide_ / 2, -symbolSide_ / 2, symbolSide_, symbolSide_);
  paintSymbol(painter, name_, box, Studio::color(*ink_), weight_);
}

MiddleElidedText::MiddleElidedText(QString text, QFont font, const StudioToken& ink, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), ink_(&ink) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setToolTip(plainToolTip(text_));
  setAccessibleName(text_);
}

void MiddleElidedText::setText(QString text) {
  if (text == text_) return;
  text_ = std::move(text);
  setToolTip(plainToolTip(text_));
  setAccessibleName(text_);
  updateGeometry();
  update();
}

// Worked out from the present width on each call, so a resize needs no stored text to be renewed;
// the tooltip and accessible name keep the full text.
QString MiddleElidedText::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize MiddleElidedText::sizeHint() const {
  // The extra pixel leaves room for rounding in the measured advance, which could otherwise
  // shorten the text at its own preferred width.
  return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

// A minimum width of zero lets a layout squeeze the line, which then elides instead of forcing the
// window wider.
QSize MiddleElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Studio::color(*ink_));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace lanternwick
