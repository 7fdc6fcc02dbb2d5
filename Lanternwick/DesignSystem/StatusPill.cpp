/*
 * Draws a tinted capsule with a mark and a text in it. The constructor settles the mark for good:
 * the two moving kinds get a child widget that paints itself, and the still kind gets none, so
 * paintEvent draws its dot. The mark's size comes from one function, which keeps the size hint,
 * the mark's frame and the text's left edge in step.
 */
#include "Lanternwick/DesignSystem/StatusPill.hpp"

#include "Lanternwick/DesignSystem/LevelBars.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr double leadingPadding = 8;
constexpr double trailingPadding = 9;
constexpr double markSpacing = 6;
constexpr double pingScale = 0.75;

QFont pillFont() { return Studio::font(12, StudioWeight::medium); }

}  // namespace

StatusPill::StatusPill(const QString& text, StudioTone tone, Motion motion, QWidget* parent)
    : QWidget(parent), text_(text), tone_(tone), motion_(motion) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
  if (motion_ == Motion::levels) {
    mark_ = new LevelBars([tone] { return Studio::color(tone); }, this);
  } else if (motion_ == Motion::ping) {
    mark_ = new LiveDot(tone, true, pingScale, this);
  }
}

// The bars' width counts four bars and the three gaps between them, with no gap after the last.
QSizeF StatusPill::markSize() const {
  switch (motion_) {
    case Motion::levels:
      return {3 * (LevelBars::barWidth + LevelBars::barSpacing) + LevelBars::barWidth, LevelBars::frameHeight};
    case Motion::ping: return {LiveDot::frame, LiveDot::frame};  // its layout frame; the dot inside is scaled
    case Motion::still: return {6, 6};
  }
  return {};
}

QRectF StatusPill::markFrame() const {
  const QSizeF size = markSize();
  return QRectF(leadingPadding, (height - size.height()) / 2, size.width(), size.height());
}

// A still pill adds 8 + 6 + 6 + 9 = 29 to the text, so a text 40.3 wide gives 69.3, rounded up to
// 70 to leave the text whole.
QSize StatusPill::sizeHint() const {
  const QFontMetricsF metrics(pillFont());
  const double width =
      leadingPadding + markSize().width() + markSpacing + metrics.horizontalAdvance(text_) + trailingPadding;
  return {static_cast<int>(std::ceil(width)), height};
}

void StatusPill::resizeEvent(QResizeEvent* event) {
  if (mark_) {
    const QRectF frame = markFrame();
    const QSize size = mark_->size();
    // The bars sit at the frame's top left corner. The dot's widget is centred on its frame
    // instead, which stays right even if that widget's size differs from the frame. Widgets sit on
    // whole pixels, hence the rounding.
    if (motion_ == Motion::levels) {
      mark_->move(static_cast<int>(std::lround(frame.left())), static_cast<int>(std::lround(frame.top())));
    } else {
      mark_->move(static_cast<int>(std::lround(frame.center().x() - size.width() / 2.0)),
                  static_cast<int>(std::lround(frame.center().y() - size.height() / 2.0)));
    }
  }
  QWidget::resizeEvent(event);
}

void StatusPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Here height is the class constant, which hides QWidget::height(), while width() is the
  // widget's current width. Half of 22 as the radius makes the ends full half circles.
  const QRectF capsule(0, 0, width(), height);
  fillShape(painter, capsule, height / 2.0, Studio::color(tone_, 0.12));
  innerBorder(painter, capsule, height / 2.0, 1, Studio::color(tone_, 0.22));
  if (motion_ == Motion::still) {
    const QRectF dot = markFrame();
    fillShape(painter, dot, dot.width() / 2, Studio::color(tone_));
  }
  painter.setFont(pillFont());
  painter.setPen(Studio::color(tone_));
  const double textLeft = leadingPadding + markSize().width() + markSpacing;
  painter.drawText(QRectF(textLeft, 0, width() - textLeft, height), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace lanternwick
