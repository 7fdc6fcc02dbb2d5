/*
 * Measures and paints a diff as one widget, from a look fixed at construction. rowHeights wraps
 * every row for a given width; heightForWidth adds the results up and paintEvent walks the same
 * list with a running y. Both therefore have to share font, text flags and paddings, or rows would
 * overlap or be cut off. Nothing is cached, so a new width needs no invalidation, and resizeEvent
 * turns the total into the widget's minimum height.
 */
#include "Lanternwick/Screens/Config/DiffView.hpp"

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <numeric>

namespace lanternwick {
namespace {

constexpr int verticalPadding = 6;
constexpr int numberWidth = 36, numberGap = 6, markerWidth = 16, trailingPadding = 12, linePadding = 2;
constexpr int gapBand = 14, gapSpace = 3;
constexpr int textLeft = numberWidth + numberGap + markerWidth;

QFont lineFont() { return Studio::mono(12, StudioWeight::regular); }

const StudioToken& inkOf(LineDiff::Kind kind) {
  switch (kind) {
    case LineDiff::Kind::added: return Studio::green;
    case LineDiff::Kind::removed: return Studio::red;
    case LineDiff::Kind::same: return Studio::ink2;
  }
  return Studio::ink2;
}

// Used for both measuring and drawing, so wrapped lines break at the same places. Wrapping
// anywhere keeps a long run without spaces inside the column.
int textFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere; }

}  // namespace

DiffView::DiffView(HistoryDiffLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The lines are painted rather than held in child labels, so the accessible name carries them
  // for screen readers, with markers but without line numbers or the footer.
  QString spoken;
  for (const auto& row : look_.rows)
    spoken += row.gap ? QStringLiteral("…\n") : qText(row.marker + " " + row.text) + "\n";
  setAccessibleName(spoken);
}

std::vector<int> DiffView::rowHeights(int width) const {
  const QFontMetrics metrics(lineFont());
  // At width 480 the text gets 480 - 58 - 12 = 410 pixels. The floor of 40 applies below width 110
  // and keeps the wrapping width positive.
  const int textWidth = std::max(40, width - textLeft - trailingPadding);
  std::vector<int> heights;
  for (const auto& row : look_.rows) {
    if (row.gap) {
      // One height is pushed per row, gaps included (14 + 2 * 3 = 20), because paintEvent looks
      // heights up by row index.
      heights.push_back(gapBand + 2 * gapSpace);
      continue;
    }
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 100000), textFlags(), qText(row.text));
    // An empty line has no text bounds, so the font's height keeps its row one line high.
    heights.push_back(std::max(metrics.height(), bounds.height()) + 2 * linePadding);
  }
  return heights;
}

int DiffView::footerHeight() const {
  // The 16 is 8 pixels above and 8 below the text, matching the offsets in paintEvent.
  return look_.footer ? QFontMetrics(Studio::font(12, StudioWeight::regular)).height() + 16 : 0;
}

int DiffView::heightForWidth(int width) const {
  const std::vector<int> heights = rowHeights(width);
  return 2 * verticalPadding + std::accumulate(heights.begin(), heights.end(), 0) + footerHeight();
}

QSize DiffView::sizeHint() const { return {480, heightForWidth(480)}; }

// The width is 58 + 60 = 118, which leaves the text 48 pixels, above the floor in rowHeights. The
// height is only the padding, since resizeEvent sets the real minimum.
QSize DiffView::minimumSizeHint() const { return {textLeft + 60, 2 * verticalPadding}; }

void DiffView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half-pixel inset centres the 1 pixel outline on whole pixels, so it stays sharp and inside
  // the widget.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  painter.fillPath(shape, Studio::color(Studio::well));
  painter.save();
  painter.setClipPath(shape);

  const QFont font = lineFont();
  painter.setFont(font);
  const std::vector<int> heights = rowHeights(width());
  int y = verticalPadding;
  for (std::size_t index = 0; index < look_.rows.size(); ++index) {
    const auto& row = look_.rows[index];
    const int height = heights[index];
    if (row.gap) {
      const QRectF band(0, y + gapSpace, width(), gapBand);
      painter.save();
      // Intersecting keeps the rounded clip in force; the default would replace it.
      painter.setClipRect(band, Qt::IntersectClip);
      painter.setPen(QPen(Studio::color(Studio::line), 4));
      // Each stroke rises 14 pixels to the right, so starting at -14 covers the left edge: the
      // second one runs from -4 to 10. The clip trims what sticks out.
      for (double x = -gapBand; x < band.width(); x += 10)
        painter.drawLine(QPointF(x, band.bottom()), QPointF(x + gapBand, band.top()));
      painter.restore();
      y += height;
      continue;
    }
    if (row.kind != LineDiff::Kind::same) {
      const StudioToken& tint = inkOf(row.kind);
      QLinearGradient wash(0, 0, width(), 0);
      wash.setColorAt(0, Studio::color(tint, 0.14));
      wash.setColorAt(1, Studio::color(tint, 0.04));
      painter.fillRect(QRect(0, y, width(), height), wash);
      painter.fillRect(QRect(0, y, 2, height), Studio::color(tint));
    }
    painter.setPen(Studio::color(Studio::ink3, 0.8));
    // Number and marker are aligned to the top, so on a wrapped row they stand beside its first
    // line.
    painter.drawText(QRect(0, y + linePadding, numberWidth, height), Qt::AlignRight | Qt::AlignTop, qText(row.number));
    painter.setPen(Studio::color(inkOf(row.kind)));
    painter.drawText(QRect(numberWidth + numberGap, y + linePadding, markerWidth, height),
                     Qt::AlignHCenter | Qt::AlignTop, qText(row.marker));
    painter.drawText(QRect(textLeft, y + linePadding, width() - textLeft - trailingPadding, height), textFlags(),
                     qText(row.text));
    y += height;
  }
  if (look_.footer) {
    painter.setFont(Studio::font(12, StudioWeight::regular));
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QRect(8, y + 8, width() - 16, footerHeight() - 16), Qt::AlignLeft | Qt::AlignVCenter,
                     qText(*look_.footer));
  }
  // The clip has to end before the outline is drawn, or it would cut off the outer half of the
  // pen.
  painter.restore();
  painter.setPen(QPen(Studio::color(Studio::line), 1));
  painter.drawPath(shape);
}

// Not every holder asks a widget its height for a width (a card places its
// content by its size hint), so the view asks for its full height itself.
void DiffView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int height = heightForWidth(width());
  // Changing the minimum can bring another resize; at an unchanged width the height comes out
  // equal and the chain stops. Widening the view lowers the minimum again.
  if (minimumHeight() != height) setMinimumHeight(height);
}

}  // namespace lanternwick
