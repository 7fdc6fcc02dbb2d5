/*
 * Draws a capsule button from left to right: mark, title, count. sizeHint() adds up the same
 * fonts, gaps and mark width that paintEvent() steps through, so a change to one needs the same
 * change in the other. A tool mark is a child widget placed in resizeEvent(), while a dot or
 * symbol is painted here. A click only runs action_; the state changes through setOn(), which
 * fades the fill by on_ while the text and border colours follow isOn_ at once.
 */
#include "Lanternwick/DesignSystem/FilterPill.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

// Shared by sizeHint(), resizeEvent() and paintEvent(), which keeps the child mark and the painted
// parts in line.
constexpr int pillHeight = 30, leading = 10, trailing = 12, spacing = 7, dotSide = 7, symbolSide = 13;

QFont titleFont() { return Studio::font(12, StudioWeight::medium); }
QFont countFont() { return Studio::mono(11, StudioWeight::regular); }

}  // namespace

FilterPill::FilterPill(const QString& title, int count, bool isOn, Options options, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent),
      title_(title),
      count_(count),
      isOn_(isOn),
      options_(std::move(options)),
      action_(std::move(action)),
      on_(this, isOn ? 1 : 0),
      focusRing_(new FocusRing(this)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setText(title_);
  // Made only when the tool is the mark chosen, so toolMark_ stays null for the other kinds. The
  // options aren't changed after this, so the kind of mark is fixed for the pill's life.
  if (mark() == Mark::tool) toolMark_ = new ToolMark(*options_.tool, ToolMark::Size::small, this);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a pill without an action ignores the click.
    if (action_) action_();
  });
  updateAccessibility();
}

FilterPill::Mark FilterPill::mark() const {
  // The order is the priority: with both a tool and a dot set, only the tool is shown.
  if (options_.tool) return Mark::tool;
  if (options_.dot) return Mark::dot;
  if (options_.symbol) return Mark::symbol;
  return Mark::none;
}

void FilterPill::setOn(bool isOn) {
  // Setting the same state again must not restart the fade. The width doesn't depend on the state,
  // so no new layout is asked for.
  if (isOn == isOn_) return;
  isOn_ = isOn;
  on_.animateTo(isOn ? 1 : 0, 150, easeOut());
  updateAccessibility();
  update();
}

void FilterPill::setCount(int count) {
  if (count == count_) return;
  count_ = count;
  updateAccessibility();
  // The count is part of the width: going from 9 to 10 adds a digit, so the layout has to ask for
  // the size again.
  updateGeometry();
  update();
}

void FilterPill::updateAccessibility() {
  setAccessibleName(QStringLiteral("%1, %2").arg(title_).arg(count_));
  // The selected trait: a filter that is on reads as selected.
  setAccessibleDescription(isOn_ ? QStringLiteral("selected") : QString());
}

double FilterPill::markWidth() const {
  switch (mark()) {
    case Mark::tool: return toolMark_ ? toolMark_->sizeHint().width() : 0;
    case Mark::dot: return dotSide;
    case Mark::symbol: return symbolSide;
    case Mark::none: return 0;
  }
  return 0;
}

QSize FilterPill::sizeHint() const {
  // A title 40.3 wide and a count 14 wide give 10 + 12 + 40.3 + 7 + 14 = 83.3; a dot adds 7 + 7
  // for 97.3, rounded up to 98.
  double width = leading + trailing + QFontMetricsF(titleFont()).horizontalAdvance(title_) + spacing +
                 QFontMetricsF(countFont()).horizontalAdvance(QString::number(count_));
  if (mark() != Mark::none) width += markWidth() + spacing;
  return {static_cast<int>(std::ceil(width)), pillHeight};
}

QColor FilterPill::textColor() const {
  if (isOn_) return Studio::color(Studio::ground);
  return Studio::color(hovering_ ? Studio::ink : Studio::ink2);
}

QColor FilterPill::borderColor() const {
  // Fully transparent, so paintEvent() can draw the border in either state without a separate
  // case.
  if (isOn_) return QColor(0, 0, 0, 0);
  return Studio::color(hovering_ ? Studio::lineStrong : Studio::line);
}

void FilterPill::resizeEvent(QResizeEvent* event) {
  if (toolMark_) {
    const QSize size = toolMark_->sizeHint();
    // Centred in the fixed height: a mark 16 high sits at (30 - 16) / 2 = 7.
    toolMark_->setGeometry(leading, (pillHeight - size.height()) / 2, size.width(), size.height());
  }
  QAbstractButton::resizeEvent(event);
}

// QAbstractButton asks this for presses, so the corners of the rectangle outside the capsule don't
// click.
bool FilterPill::hitButton(const QPoint& position) const { return capsuleShape(QRectF(rect())).contains(position); }

void FilterPill::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FilterPill::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void FilterPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(rect());
  const double on = on_.value();
  const QColor offFill = Studio::color(Studio::fill);
  // on_ runs from 0 (the quiet fill) to 1 (ink), so a repaint during the fade shows a blend of the
  // two.
  fillShape(painter, pill, pill.height() / 2, Studio::mix(offFill, Studio::color(Studio::ink), on));
  innerBorder(painter, pill, pill.height() / 2, 1, borderColor());
  focusRing_->paint(painter, pill, pill.height() / 2);

  double x = leading;
  const double middle = pill.center().y();
  switch (mark()) {
    // The child widget draws itself; only its room is skipped here, so the title starts after it.
    case Mark::tool: x += markWidth() + spacing; break;
    case Mark::dot:
      painter.setPen(Qt::NoPen);
      painter.setBrush(Studio::color(*options_.dot));
      painter.drawEllipse(QRectF(x, middle - dotSide / 2.0, dotSide, dotSide));
      x += dotSide + spacing;
      break;
    case Mark::symbol: {
      // On, the symbol's own colour gives way to ground, to stand out against the ink fill.
      const QColor color = isOn_ ? Studio::color(Studio::ground)
                                 : Studio::color(options_.symbolColor ? *options_.symbolColor : Studio::ink3);
      paintSymbol(painter, *options_.symbol, QRectF(x, middle - symbolSide / 2.0, symbolSide, symbolSide), color,
                  StudioWeight::semibold);
      x += symbolSide + spacing;
      break;
    }
    case Mark::none: break;
  }
  painter.setFont(titleFont());
  painter.setPen(textColor());
  const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(title_);
  painter.drawText(QRectF(x, 0, titleWidth + 1, pillHeight), Qt::AlignLeft | Qt::AlignVCenter, title_);
  // Moves on by the measured width, without the extra pixel of the title's rectangle, to match
  // sizeHint().
  x += titleWidth + spacing;
  painter.setFont(countFont());
  painter.setPen(isOn_ ? Studio::color(Studio::ground, 0.6) : Studio::color(Studio::ink3));
  painter.drawText(QRectF(x, 0, width() - x, pillHeight), Qt::AlignLeft | Qt::AlignVCenter, QString::number(count_));
}

}  // namespace lanternwick
