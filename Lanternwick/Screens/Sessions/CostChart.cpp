/*
 * Paints daily costs as bars over a labelled money axis. Nothing worked out is stored: `look`
 * presents the days afresh, `plotRect` derives the plot from its labels, and `paintedBars` scales
 * the bars into that plot, so painting and callers share the same geometry. The only moving part
 * is `rise_`, which multiplies the bar heights.
 */
#include "Lanternwick/Screens/Sessions/CostChart.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lanternwick {
namespace {

constexpr double dayLabelHeight = 18;
constexpr double axisGap = 8;

QFont axisFont() { return Studio::mono(10, StudioWeight::regular); }

}  // namespace

CostChart::CostChart(const Clock& clock, std::vector<UsageTotal> days, QWidget* parent)
    : QWidget(parent), clock_(clock), days_(std::move(days)), rise_(this, 0) {
  setFixedHeight(chartHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Cost by day"));
}

void CostChart::setDays(std::vector<UsageTotal> days) {
  days_ = std::move(days);
  update();
}

CostChartLook CostChart::look() const {
  return presentCostChart(days_, UsageRow::dayKey(clock_.now(), DayCalendar::current()));
}

QRectF CostChart::plotRect() const {
  const CostChartLook chart = look();
  const QFontMetricsF metrics(axisFont());
  double labelWidth = 0;
  for (const std::string& label : chart.axisLabels)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(qText(label)));
  // Half a text line stays free above the plot, because axis labels are centred on their grid
  // lines and the top one would be cut off.
  const double top = metrics.height() / 2;
  return QRectF(labelWidth + axisGap, top, std::max(0.0, width() - labelWidth - axisGap),
                std::max(0.0, height() - top - dayLabelHeight));
}

std::vector<CostChart::PaintedBar> CostChart::paintedBars() const {
  const CostChartLook chart = look();
  const QRectF plot = plotRect();
  std::vector<PaintedBar> bars;
  // Leaves before the division by the slot count below.
  if (chart.slotCount == 0) return bars;
  const double slot = plot.width() / chart.slotCount;
  // A bar fills 70 percent of its slot within 1 to 48: a slot of 60 gives a bar of 42, a slot of
  // 120 would give 84 and is held at 48.
  const double barWidth = std::clamp(slot * 0.7, 1.0, 48.0);
  for (const CostChartLook::Bar& bar : chart.bars) {
    // A cost of 5 on an axis up to 10, in a plot 140 high, stands 70 high, or 35 when the rise is
    // at 0.5.
    const double height = plot.height() * bar.cost / chart.axisMaximum * rise_.value();
    const double x = plot.left() + slot * (bar.slot + 0.5) - barWidth / 2;
    bars.push_back({QRectF(x, plot.bottom() - height, barWidth, height), bar.today ? &Studio::ink : &Studio::blue});
  }
  return bars;
}

void CostChart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget is shown again; the flag keeps the rise to the
  // first one.
  if (risen_) return;
  risen_ = true;
  rise_.animateTo(1, 800, bezierCurve(0.2, 0.8, 0.2, 1.0));
}

void CostChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const CostChartLook chart = look();
  const QRectF plot = plotRect();
  painter.setFont(axisFont());
  const QFontMetricsF metrics(axisFont());

  const int marks = static_cast<int>(chart.axisLabels.size());
  for (int index = 0; index < marks; ++index) {
    // Mark 0 lies on the baseline and later ones go up, hence the subtraction: with a step of 5
    // and a maximum of 10, mark 1 is halfway.
    const double y = plot.bottom() - plot.height() * (index * chart.step) / chart.axisMaximum;
    painter.setPen(QPen(Studio::color(Studio::line), 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRectF(0, y - metrics.height() / 2, plot.left() - axisGap, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, qText(chart.axisLabels[static_cast<std::size_t>(index)]));
  }

  for (const PaintedBar& bar : paintedBars()) {
    // Days without cost, and all bars while the rise is still at 0, have nothing to fill.
    if (bar.rect.height() <= 0) continue;
    QLinearGradient fill(bar.rect.topLeft(), bar.rect.bottomLeft());
    const QColor top = Studio::color(*bar.ink);
    fill.setColorAt(0, top);
    QColor faded = top;
    faded.setAlphaF(faded.alphaF() * 0.3f);
    fill.setColorAt(1, faded);
    QPainterPath shape;
    // Radii stop at half the side, so a bar 2 high gets a vertical radius of 1 rather than 3.
    shape.addRoundedRect(bar.rect, std::min(3.0, bar.rect.width() / 2), std::min(3.0, bar.rect.height() / 2));
    painter.fillPath(shape, fill);
  }

  if (chart.slotCount == 0) return;
  const double slot = plot.width() / chart.slotCount;
  painter.setPen(Studio::color(Studio::ink3));
  for (const CostChartLook::DayLabel& label : chart.dayLabels) {
    const double centre = plot.left() + slot * (label.slot + 0.5);
    const double textWidth = metrics.horizontalAdvance(qText(label.text));
    // Keeps edge dates inside the widget: at a width of 480, a text of 36 centred on 470 would
    // start at 452 and is moved to 444. The inner maximum keeps the clamp's bounds in order when
    // the text is wider than the plot.
    const double x = std::clamp(centre - textWidth / 2, plot.left(), std::max(plot.left(), width() - textWidth));
    painter.drawText(QRectF(x, plot.bottom() + 4, textWidth + 1, dayLabelHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     qText(label.text));
  }
}

}  // namespace lanternwick
