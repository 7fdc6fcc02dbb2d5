#include "Lanternwick/Screens/Ports/PortsParts.hpp"

#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lanternwick {
namespace {

// The few marks this screen needs beyond the design system's set, on the
// same 24-point grid and drawn the same way: strokes, a lighter secondary
// part, fills.
bool paintExtraSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color,
                      StudioWeight weight) {
  QPainterPath primary, secondary, filled, cutout;
  if (name == "chevron.right") {
    primary.moveTo(9, 5);
    primary.lineTo(16, 12);
    primary.lineTo(9, 19);
  } else if (name == "terminal") {
    primary.moveTo(5, 7);
    primary.lineTo(10, 12);
    primary.lineTo(5, 17);
    primary.moveTo(12, 17.5);
    primary.lineTo(19, 17.5);
  } else if (name == "lock.fill") {
    filled.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
    primary.moveTo(8, 10.5);
    primary.lineTo(8, 8);
    primary.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    primary.lineTo(16, 10.5);
  } else if (name == "shippingbox") {
    secondary.moveTo(12, 3);
    secondary.lineTo(20.5, 7.5);
    secondary.lineTo(20.5, 16.5);
    secondary.lineTo(12, 21);
    secondary.lineTo(3.5, 16.5);
    secondary.lineTo(3.5, 7.5);
    secondary.closeSubpath();
    primary.moveTo(3.5, 7.5);
    primary.lineTo(12, 12);
    primary.lineTo(20.5, 7.5);
    primary.moveTo(12, 12);
    primary.lineTo(12, 21);
  } else if (name == "stop.circle") {
    secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    filled.addRoundedRect(QRectF(8.5, 8.5, 7, 7), 1.2, 1.2);
  } else if (name == "exclamationmark.circle") {
    secondary.addEllipse(QPointF(12, 12), 9.5, 9.5);
    primary.moveTo(12, 7);
    primary.lineTo(12, 13);
    filled.addEllipse(QPointF(12, 16.6), 1.25, 1.25);
  } else if (name == "checkmark.circle.fill") {
    filled.addEllipse(QPointF(12, 12), 10, 10);
    cutout.moveTo(7.5, 12.5);
    cutout.lineTo(10.5, 15.5);
    cutout.lineTo(16.5, 8.5);
  } else {
    return false;
  }
  const double scale = std::min(box.width(), box.height()) / 24;
  const double pen = weight >= StudioWeight::bold ? 2.4 : weight >= StudioWeight::semibold ? 2.0 : 1.7;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center() - QPointF(12 * scale, 12 * scale));
  painter.scale(scale, scale);
  QPen stroke(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setBrush(Qt::NoBrush);
  QColor light = color;
  light.setAlphaF(color.alphaF() * 0.55);
  painter.setPen(QPen(light, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(secondary);
  painter.setPen(stroke);
  painter.drawPath(primary);
  painter.fillPath(filled, color);
  if (!cutout.isEmpty()) {
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(cutout);
  }
  painter.restore();
  return true;
}

}  // namespace

void paintPortsSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color,
                      StudioWeight weight) {
  if (!paintExtraSymbol(painter, name, box, color, weight)) paintSymbol(painter, name, box, color, weight);
}

QIcon portsSymbolIcon(const QString& name, const QColor& color) {
  QPixmap pixmap(QSize(32, 32));
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintPortsSymbol(painter, name, QRectF(0, 0, 32, 32), color, StudioWeight::semibold);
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
  painter.translate(centre);
  painter.rotate(rotation_);
  const QRectF box(-symbolSide_ / 2, -symbolSide_ / 2, symbolSide_, symbolSide_);
  paintPortsSymbol(painter, name_, box, Studio::color(*ink_), weight_);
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

QString MiddleElidedText::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize MiddleElidedText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

QSize MiddleElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleElidedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Studio::color(*ink_));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace lanternwick
