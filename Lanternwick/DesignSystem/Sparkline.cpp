/*
 * Turns a series of numbers into points scaled to the widget and draws them as a line, with an
 * optional area below. On the first show an animated fraction runs from 0 to 1, and painting cuts
 * the line at that share of its length. New values replace the line without drawing it in again.
 */
#include "Lanternwick/DesignSystem/Sparkline.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lanternwick {

Sparkline::Sparkline(std::vector<double> values, StudioTone tone, bool fill, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), tone_(tone), fill_(fill), drawn_(this, 0) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QList<QPointF> Sparkline::points(const std::vector<double>& values, double width, double height) {
  std::vector<double> series = values;
  // An empty series becomes a flat line at the bottom, and a single value is doubled, so the
  // division by n - 1 below is never by zero.
  if (series.empty()) series = {0, 0};
  if (series.size() == 1) series.push_back(series.front());
  const auto [lowest, highest] = std::minmax_element(series.begin(), series.end());
  const double max = *highest, min = *lowest;
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  double lo = min, span = std::max(max - min, epsilon);
  // A low minimum puts the scale's base at zero: 2 and 10 map to 0.2 and 1. With 8 and 10 the
  // minimum itself is the base, so they map to 0 and 1.
  if (min >= 0 && min <= 0.25 * max) {
    lo = 0;
    span = std::max(max, epsilon);
  }
  // Small changes are not blown up to full height: 100 and 104 differ by less than 5, so they are
  // drawn level at the middle. A flat series of at most 0.5 lies at the bottom.
  const bool flat = (max - min) <= std::max(0.5, 0.05 * std::abs(max));
  const double flatLevel = max <= 0.5 ? 0.0 : 0.5;
  const double n = static_cast<double>(series.size());
  QList<QPointF> result;
  result.reserve(static_cast<qsizetype>(series.size()));
  for (std::size_t i = 0; i < series.size(); ++i) {
    const double norm = flat ? flatLevel : (series[i] - lo) / span;
    // Keeps 2 free above and below so the stroke isn't clipped: at a height of 24, y runs from 22
    // down to 2.
    result.append(QPointF(static_cast<double>(i) * width / (n - 1), (1 - norm) * (height - 4) + 2));
  }
  return result;
}

void Sparkline::setValues(std::vector<double> values) {
  if (values == values_) return;
  values_ = std::move(values);
  update();
}

double Sparkline::drawnFraction() const { return motionReduced() ? 1.0 : drawn_.value(); }

void Sparkline::showEvent(QShowEvent* event) {
  if (!appeared_) {
    appeared_ = true;
    drawn_.animateTo(1, 1000, bezierCurve(0.3, 0.7, 0.2, 1.0), 150);
  }
  QWidget::showEvent(event);
}

void Sparkline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A sparkline grabbed before it was ever shown is drawn complete.
  const double drawn = appeared_ ? drawnFraction() : 1.0;
  const QList<QPointF> chart = points(values_, width(), height());
  if (fill_ && chart.size() >= 2) {
    QPainterPath area(QPointF(chart.front().x(), height()));
    for (const QPointF& point : chart) area.lineTo(point);
    area.lineTo(chart.back().x(), height());
    area.closeSubpath();
    // The area is not cut with the line; it spans the full width and fades in, at 0.06 when half
    // is drawn.
    painter.fillPath(area, Studio::color(tone_, 0.12 * drawn));
  }
  if (drawn <= 0) return;
  QPainterPath line(chart.front());
  for (qsizetype i = 1; i < chart.size(); ++i) line.lineTo(chart[i]);
  QPen pen(Studio::color(tone_), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  if (drawn >= 1) {
    painter.drawPath(line);
    return;
  }
  // The drawn part of the line: the same path, cut at that share of its length.
  const double length = line.length() * drawn;
  QPainterPath part(chart.front());
  double walked = 0;
  for (qsizetype i = 1; i < chart.size(); ++i) {
    const QLineF segment(chart[i - 1], chart[i]);
    // With segments of 30 and 50 and half drawn, the length is 40, so the line ends (40 - 30) / 50
    // = 0.2 along the second.
    if (walked + segment.length() >= length) {
      part.lineTo(segment.pointAt(segment.length() > 0 ? (length - walked) / segment.length() : 0));
      break;
    }
    part.lineTo(chart[i]);
    walked += segment.length();
  }
  painter.drawPath(part);
}

}  // namespace lanternwick
