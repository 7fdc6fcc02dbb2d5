/*
 * Paints the whole strip by hand and grows its bars in from a single animation whose value is the
 * time elapsed in milliseconds. The first show starts the animation, each new value asks for a
 * repaint, and painting turns the shared time into a progress for each bar. Painting and tooltips
 * take their bar positions from the same function, so a tip belongs to the bar drawn there. The
 * text measurements use the same fonts and strings as the painting, which lets the strip tell
 * beforehand whether the title and legends fit.
 */
#include "Lanternwick/Screens/Config/ActivityStrip.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace lanternwick {
namespace {

constexpr double sidePadding = 18, topPadding = 16, bottomPadding = 16, spacing = 12;
constexpr double titleHeight = 16, barHeight = 34, axisHeight = 14, barGap = 4;
constexpr int barMilliseconds = 350;
constexpr double barDelayMilliseconds = 12;

// The return after the switch gives a value outside the enumeration the plain line colour.
QColor fillColor(ActivityBarLook::Fill fill) {
  switch (fill) {
    case ActivityBarLook::Fill::line: return Studio::color(Studio::line);
    case ActivityBarLook::Fill::blueFaint: return Studio::color(Studio::blue, 0.3);
    case ActivityBarLook::Fill::blueHalf: return Studio::color(Studio::blue, 0.55);
    case ActivityBarLook::Fill::blue: return Studio::color(Studio::blue);
    case ActivityBarLook::Fill::accent: return Studio::color(Studio::accent);
  }
  return Studio::color(Studio::line);
}

// The letter spacing is part of the font, so measuring and painting with it agree on the title's
// width.
QFont titleFont() {
  QFont font = Studio::font(11, StudioWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
  return font;
}

}  // namespace

ActivityStrip::ActivityStrip(ActivityStripLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  // The strip is one element: its parts are painted, not widgets.
  setAccessibleElement(*this, {.role = QAccessible::Chart, .name = [this] {
                                 return qText(look_.spokenLabel);
                               }});
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  // Each bar starts 12 ms after the one before it: with 35 bars the last starts at 408 and the
  // whole entry takes 758. The maximum with 1 keeps the start at 0 rather than -12 when there are
  // no bars.
  const double lastStart = barDelayMilliseconds * std::max<std::size_t>(look_.bars.size(), 1) - barDelayMilliseconds;
  entry_.setStartValue(0.0);
  // The end value equals the duration, and the animation's default easing is linear, so its
  // current value reads as elapsed milliseconds. barProgress depends on that and applies the
  // easing per bar.
  entry_.setEndValue(lastStart + barMilliseconds);
  entry_.setDuration(static_cast<int>(lastStart + barMilliseconds));
  connect(&entry_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The height adds up the rows that paintEvent lays out: 16 + 16 + 12 + 34 + 12 + 14 + 16 = 120. A
// change to the painted rows has to be made here too.
QSize ActivityStrip::sizeHint() const {
  return {600, static_cast<int>(topPadding + titleHeight + spacing + barHeight + spacing + axisHeight + bottomPadding)};
}

QSize ActivityStrip::minimumSizeHint() const { return {240, sizeHint().height()}; }

namespace {

const QString& titleText() {
  static const QString text = QStringLiteral("CHANGES, LAST 5 WEEKS");
  return text;
}
QFont countFont() { return Studio::mono(12, StudioWeight::regular); }
QFont axisFont() { return Studio::mono(10, StudioWeight::regular); }
// The legend's 14 is the step from the square's left edge to its word: the square is painted 8
// wide, which leaves 6 between them.
constexpr double legendSquare = 14, minimumGap = 12;
const QString& editsText() {
  static const QString text = QStringLiteral("Edits");
  return text;
}
const QString& afterText() {
  static const QString text = QStringLiteral("After a tool update");
  return text;
}

}  // namespace

// Takes the wider of the two text rows. The axis row holds four items, the two dates and the two
// legends, and so needs three gaps. Rounding up keeps a fraction of a pixel from being lost.
int ActivityStrip::wholeWidth() const {
  const double title = QFontMetricsF(titleFont()).horizontalAdvance(titleText()) + minimumGap +
                       QFontMetricsF(countFont()).horizontalAdvance(qText(look_.countText));
  const QFontMetricsF axis(axisFont());
  const double axisRow = axis.horizontalAdvance(qText(look_.firstDay)) +
                         axis.horizontalAdvance(QStringLiteral("Today")) + 2 * legendSquare +
                         axis.horizontalAdvance(editsText()) + axis.horizontalAdvance(afterText()) + 3 * minimumGap;
  return static_cast<int>(std::ceil(std::max(title, axisRow) + 2 * sidePadding));
}

// Since wholeWidth covers both rows, a long count in the title row can also make the legends go.
bool ActivityStrip::showsLegends() const { return width() >= wholeWidth(); }

// Works out the same room for the title as paintEvent; the half pixel keeps tiny measuring
// differences from counting as a cut.
bool ActivityStrip::titleCut() const {
  const double room =
      width() - 2 * sidePadding - minimumGap - QFontMetricsF(countFont()).horizontalAdvance(qText(look_.countText));
  return QFontMetricsF(titleFont()).horizontalAdvance(titleText()) > room + 0.5;
}

void ActivityStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // With reduced motion the animation is left unstarted, and barProgress then reports the bars as
  // fully grown.
  if (!motionReduced()) entry_.start();
}

// Not running means 1 both after the entry and when it was skipped. For example, bar 10 starts at
// 120 ms, so at 295 ms it is 175 / 350 = 0.5 through its time, before easing. The clamp holds
// waiting bars at 0 and finished ones at 1.
double ActivityStrip::barProgress(int index) const {
  if (!shown_) return 0;
  if (entry_.state() != QAbstractAnimation::Running) return 1;
  const double elapsed = entry_.currentValue().toDouble() - barDelayMilliseconds * index;
  return easeOut().valueForProgress(std::clamp(elapsed / barMilliseconds, 0.0, 1.0));
}

// Shares out what the padding and gaps leave: at width 600 with 35 bars that is 600 - 36 - 136 =
// 428, about 12.2 a bar. The early return avoids dividing by zero, and a bar is at least 1 wide
// however narrow the strip gets.
QRectF ActivityStrip::barRect(int index) const {
  const int count = static_cast<int>(look_.bars.size());
  if (count == 0) return {};
  const double room = width() - 2 * sidePadding - barGap * (count - 1);
  const double barWidth = std::max(1.0, room / count);
  return {sidePadding + index * (barWidth + barGap), topPadding + titleHeight + spacing, barWidth, barHeight};
}

// Widens each bar by half a gap on both sides, so neighbouring hit areas meet and the pointer
// finds a bar between two of them. On a shared edge the left bar wins.
int ActivityStrip::barAt(QPoint point) const {
  for (int index = 0; index < static_cast<int>(look_.bars.size()); ++index)
    if (barRect(index).adjusted(-barGap / 2, 0, barGap / 2, 0).contains(point)) return index;
  return -1;
}

bool ActivityStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = barAt(help->pos());
    if (index < 0) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Passing the bar's rectangle lets Qt hide the tip once the pointer leaves that bar.
      QToolTip::showText(help->globalPos(), plainToolTip(qText(look_.bars[index].toolTip)), this,
                         barRect(index).toRect());
    }
    return true;
  }
  return QWidget::event(event);
}

void ActivityStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillShape(painter, card, 20, Studio::color(Studio::surface));
  innerBorder(painter, card, 20, 1, Studio::color(Studio::line));

  // The count keeps its room; the title is cut before it runs into it.
  const QRectF titleRow(sidePadding, topPadding, width() - 2 * sidePadding, titleHeight);
  const double countWidth = QFontMetricsF(countFont()).horizontalAdvance(qText(look_.countText));
  // Held at zero for a strip so narrow that the count alone fills the row.
  const double titleRoom = std::max(0.0, titleRow.width() - countWidth - minimumGap);
  painter.setFont(titleFont());
  painter.setPen(Studio::color(Studio::ink3));
  painter.drawText(QRectF(titleRow.left(), titleRow.top(), titleRoom, titleRow.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont()).elidedText(titleText(), Qt::ElideRight, titleRoom));
  painter.setFont(countFont());
  painter.setPen(Studio::color(Studio::ink2));
  painter.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter, qText(look_.countText));

  for (int index = 0; index < static_cast<int>(look_.bars.size()); ++index) {
    const ActivityBarLook& bar = look_.bars[index];
    const double progress = barProgress(index);
    if (progress <= 0) continue;
    const QRectF full = barRect(index);
    // A bar grows from 0.4 of its size about its own centre while it fades in: at progress 0.5 it
    // has scale 0.7 and opacity 0.5.
    const double scale = 0.4 + 0.6 * progress;
    QRectF shown(0, 0, full.width() * scale, full.height() * scale);
    shown.moveCenter(full.center());
    // The saved state keeps this bar's opacity from carrying over to the next bar and the axis
    // text.
    painter.save();
    painter.setOpacity(progress);
    const QColor fill = fillColor(bar.fill);
    if (bar.glows) {
      QColor glow = fill;
      // Scales the fill's own alpha, so a fill at 0.55 glows at 0.33. The glow is drawn first and
      // the bar over it.
      glow.setAlphaF(glow.alphaF() * 0.6f);
      drawShadow(painter, shown, 4, glow, 4, QPointF(0, 0));
    }
    fillShape(painter, shown, 4, fill);
    painter.restore();
  }

  const QRectF axis(sidePadding, topPadding + titleHeight + spacing + barHeight + spacing, width() - 2 * sidePadding,
                    axisHeight);
  painter.setFont(axisFont());
  painter.setPen(Studio::color(Studio::ink3));
  painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, qText(look_.firstDay));
  painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Today"));
  // The two legends share the room between the dates, each a small square
  // and its word; where they would run into the dates they are left out.
  if (!showsLegends()) return;
  const QFontMetricsF metrics(axisFont());
  const QString& edits = editsText();
  const QString& after = afterText();
  const double editsWidth = legendSquare + metrics.horizontalAdvance(edits);
  const double afterWidth = legendSquare + metrics.horizontalAdvance(after);
  const double left = axis.left() + metrics.horizontalAdvance(qText(look_.firstDay));
  const double right = axis.right() - metrics.horizontalAdvance(QStringLiteral("Today"));
  // Splits the free room into three equal parts: before, between and after the legends. From
  // wholeWidth upwards each part is at least minimumGap.
  const double gap = (right - left - editsWidth - afterWidth) / 3;
  double x = left + gap;
  const double squareTop = axis.center().y() - 4;
  // These colours repeat the blueHalf and accent cases of fillColor, so a change there has to be
  // made here as well.
  for (const auto& [text, color, textWidth] : {std::tuple{edits, Studio::color(Studio::blue, 0.55), editsWidth},
                                               std::tuple{after, Studio::color(Studio::accent), afterWidth}}) {
    fillShape(painter, QRectF(x, squareTop, 8, 8), 2, color);
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRectF(x + legendSquare, axis.top(), textWidth, axis.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    x += textWidth + gap;
  }
}

}  // namespace lanternwick
