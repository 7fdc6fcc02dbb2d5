/*
 * Draws the total space freed and a small chart of weekly bars from the model's freed history.
 * refresh() asks the presenter for a FreedPanelLook and hands its parts to the figure, the chart
 * and the row of dates, at construction and whenever the history changes. The chart keeps a growth
 * value beside each bar, animates those values once when first shown, and multiplies them into the
 * bar heights while painting.
 */
#include "Lanternwick/Screens/Disk/FreedPanel.hpp"

#include "Lanternwick/DesignSystem/FigureText.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

namespace lanternwick {

// The weekly bars, bottom-aligned in 104 pixels, sharing the width.
class FreedChart final : public QWidget {
 public:
  explicit FreedChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(104);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // Keeps at least one growth value per bar, which rise() and paintEvent() rely on when indexing;
  // spare values stay if the list shrinks. Bars added before the first show start at 0 and grow
  // with the rest, later ones start at 1 and appear at full height.
  void setBars(std::vector<FreedBar> bars) {
    bars_ = std::move(bars);
    while (rise_.size() < bars_.size()) rise_.push_back(std::make_unique<AnimatedValue>(this, risen_ ? 1 : 0));
    update();
  }

  void rise() {
    // Show events come again whenever the page is reopened; the bars grow just the first time.
    if (risen_) return;
    risen_ = true;
    for (std::size_t i = 0; i < bars_.size(); ++i)
      rise_[i]->animateTo(1, 800, bezierCurve(0.2, 0.8, 0.2, 1.0), static_cast<int>(bars_[i].delay * 1000));
  }

 protected:
  void showEvent(QShowEvent*) override { rise(); }

  void paintEvent(QPaintEvent*) override {
    if (bars_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double spacing = 5;
    const double count = static_cast<double>(bars_.size());
    // The gaps come off first, then the rest is shared. At a width of 286 with 12 bars that is
    // (286 - 55) / 12 = 19.25 each, so the second bar starts at 24.25 and the last ends at 286.
    const double barWidth = (width() - spacing * (count - 1)) / count;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
      const FreedBar& bar = bars_[i];
      const double x = static_cast<double>(i) * (barWidth + spacing);
      // A stub is a flat 3 pixel mark that ignores the growth value, so it is there from the first
      // paint.
      if (bar.stub) {
        fillShape(painter, QRectF(x, height() - 3, barWidth, 3), 1.5, Studio::color(Studio::lineStrong));
        continue;
      }
      // The height grows while the foot stays put: a bar of 80 at growth 0.5 is 40 tall and starts
      // at y = 64 of 104. A bar still waiting out its delay has no height and is skipped.
      const double shown = bar.height * rise_[i]->value();
      if (shown <= 0) continue;
      const QRectF shape(x, height() - shown, barWidth, shown);
      // The gradient spans the height shown now, so a growing bar has its full range of colour
      // throughout.
      QLinearGradient fill(shape.topLeft(), shape.bottomLeft());
      fill.setColorAt(0, Studio::color(Studio::green));
      fill.setColorAt(1, Studio::color(Studio::green, 0.35));
      painter.fillPath(barShape(shape), fill);
    }
  }

 private:
  // Corners of 3 at the top and 1 at the bottom.
  static QPainterPath barShape(const QRectF& r) {
    // Radii are held to half the width and height so corners can't overlap: a bar 2 pixels tall
    // gets 1 at the top and 1 at the bottom.
    const double top = std::min({3.0, r.width() / 2, r.height() / 2});
    const double bottom = std::min({1.0, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.left(), r.top() + top);
    path.quadTo(r.topLeft(), QPointF(r.left() + top, r.top()));
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + top));
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.bottomRight(), QPointF(r.right() - bottom, r.bottom()));
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bottom));
    path.closeSubpath();
    return path;
  }

  std::vector<FreedBar> bars_;
  std::vector<std::unique_ptr<AnimatedValue>> rise_;
  bool risen_ = false;
};

FreedPanel::FreedPanel(DiskArea& disk, QWidget* parent) : QWidget(parent), disk_(disk) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(22, 20, 22, 20);
  stack->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  QFont figureFont = Studio::mono(28, StudioWeight::medium);
  figureFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
  figure_ = new FigureText(
      {figureFont, Studio::mono(13, StudioWeight::regular), 4, [] { return Studio::color(Studio::green); },
       [] {
         return Studio::color(Studio::ink2);
       }},
      content);
  // Stands in until refresh() sets the real total at the end of this constructor.
  figure_->setFigure("0", "MB");
  const QFont labelFont = Studio::font(11, StudioWeight::semibold);
  label_ = new StudioText("Freed so far", labelFont, Studio::ink3, StudioText::Lines::one, Qt::AlignLeft, content);
  label_->setLetterSpacing(0.9);
  label_->setCapitals(true);
  // The label stands on the figure's baseline.
  auto* labelHolder = new QVBoxLayout;
  // The top margin is the figure's baseline less the label's ascent: 27.4 and 10.6 would give
  // 16.8, rounded to 17.
  labelHolder->setContentsMargins(
      0, static_cast<int>(std::lround(figure_->baseline() - QFontMetricsF(labelFont).ascent())), 0, 0);
  labelHolder->addWidget(label_);
  labelHolder->addStretch(1);
  header->addLayout(labelHolder);
  header->addStretch(1);
  header->addWidget(figure_, 0, Qt::AlignTop);
  stack->addLayout(header);
  stack->addSpacing(16);

  chart_ = new FreedChart(content);
  stack->addWidget(chart_);
  stack->addSpacing(6);
  dates_ = new QWidget(content);
  datesLayout_ = new QHBoxLayout(dates_);
  datesLayout_->setContentsMargins(0, 0, 0, 0);
  datesLayout_->setSpacing(0);
  stack->addWidget(dates_);
  stack->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioCard(content, 20, 0, this));
  // The width is fixed, so in the row on the Disk screen the neighbouring panel takes what is
  // left.
  setFixedWidth(330);

  refresh();
  onChange(disk_, {DiskArea::Field::freedHistory}, this, [this] { refresh(); });
}

void FreedPanel::refresh() {
  look_ =
      presentFreedPanel(disk_.freedHistory(), disk_.context().clock.now(), WeekCalendar::current(), displayLocale());
  figure_->setFigure(QString::fromStdString(look_.total.figure), QString::fromStdString(look_.total.unit));
  chart_->setBars(look_.bars);
  // A layout item doesn't own its widget, so both are deleted. Stretch items have no widget, and
  // deleting null does nothing.
  while (QLayoutItem* item = datesLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const FreedDateLabel& label : look_.dateRow) {
    datesLayout_->addWidget(new StudioText(QString::fromStdString(label.text), Studio::mono(10, StudioWeight::regular),
                                           Studio::ink3, StudioText::Lines::one, Qt::AlignLeft, dates_));
    // The stretches push the labels apart where the presenter asks for space.
    if (label.spaceAfter) datesLayout_->addStretch(1);
  }
  // The figure, bars and dates are summed up for screen readers in this one name.
  setAccessibleName(QString::fromStdString(look_.accessibleLabel));
}

QStringList FreedPanel::dateTexts() const {
  QStringList texts;
  for (const FreedDateLabel& label : look_.dateRow) texts << QString::fromStdString(label.text);
  return texts;
}

}  // namespace lanternwick
