/*
 * Paints a value and its unit, fading from the previous pair when the value changes. setFigure()
 * stores the old pair and restarts fade_, and paintEvent() draws both pairs with opacities that
 * add up to 1. The text is elided while painting, so the stored strings stay whole for the size
 * hint and the accessible name.
 */
#include "Lanternwick/DesignSystem/FigureText.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int fadeMilliseconds = 300;

}  // namespace

FigureText::FigureText(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)), fade_(this, 1) {}

void FigureText::setFigure(const QString& value, const QString& unit) {
  // Only a new value starts a fade; a change of unit alone shows at once. The old unit must be
  // saved here, before unit_ is overwritten below.
  if (value != value_) {
    previous_ = value_;
    previousUnit_ = unit_;
    value_ = value;
    fade_.jumpTo(0);
    fade_.animateTo(1, fadeMilliseconds, easeOut());
  }
  unit_ = unit;
  setAccessibleName(unit_.isEmpty() ? value_ : value_ + QLatin1Char(' ') + unit_);
  updateGeometry();
  update();
}

void FigureText::setValueColor(std::function<QColor()> color) {
  look_.valueColor = std::move(color);
  update();
}

double FigureText::baseline() const { return QFontMetricsF(look_.value).ascent(); }

QRectF FigureText::valueRect() const {
  const QFontMetricsF metrics(look_.value);
  return QRectF(0, baseline() - metrics.ascent(), std::min<double>(metrics.horizontalAdvance(value_), width()),
                metrics.height());
}

QRectF FigureText::unitRect() const {
  if (unit_.isEmpty()) return {};
  const QFontMetricsF metrics(look_.unit);
  const double left = valueRect().width() + look_.unitGap;
  // With a value 80 wide, a gap of 6 and a widget 100 wide, left is 86 and the unit gets at most
  // 14. At a width of 80 the room is negative and becomes 0.
  return QRectF(left, baseline() - metrics.ascent(),
                std::max(0.0, std::min(metrics.horizontalAdvance(unit_), width() - left)), metrics.height());
}

QSize FigureText::sizeHint() const {
  double width = QFontMetricsF(look_.value).horizontalAdvance(value_);
  if (!unit_.isEmpty()) width += look_.unitGap + QFontMetricsF(look_.unit).horizontalAdvance(unit_);
  // Both share the baseline, so a unit font with a deeper descent than the value's makes the
  // widget taller.
  const double height = std::max(QFontMetricsF(look_.value).height(), baseline() + QFontMetricsF(look_.unit).descent());
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// A zero width lets a layout squeeze the widget below its text, which paintFigure() then elides.
QSize FigureText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FigureText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const double t = fade_.value();
  // The first value has nothing before it, so it fades in alone. At t = 0.25 the old pair is drawn
  // at 0.75.
  if (t < 1 && !previous_.isEmpty()) paintFigure(painter, previous_, previousUnit_, 1 - t);
  paintFigure(painter, value_, unit_, t);
}

void FigureText::paintFigure(QPainter& painter, const QString& value, const QString& unit, double opacity) {
  const QFontMetricsF figure(look_.value);
  const double width = this->width();
  painter.setOpacity(opacity);
  painter.setFont(look_.value);
  if (look_.valueColor) painter.setPen(look_.valueColor());
  const QString shown = figure.elidedText(value, Qt::ElideRight, width);
  painter.drawText(QPointF(0, baseline()), shown);
  if (unit.isEmpty()) return;
  // Measured from the elided text, so the unit follows what is really drawn.
  const double left = figure.horizontalAdvance(shown) + look_.unitGap;
  if (left >= width) return;
  painter.setFont(look_.unit);
  // Without a unit colour the unit keeps the pen the value was drawn with.
  if (look_.unitColor) painter.setPen(look_.unitColor());
  painter.drawText(QPointF(left, baseline()), QFontMetricsF(look_.unit).elidedText(unit, Qt::ElideRight, width - left));
}

}  // namespace lanternwick
