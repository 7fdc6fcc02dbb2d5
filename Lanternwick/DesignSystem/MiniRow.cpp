/*
 * Lays out and paints a row whose title and value share whatever width the layout gives it.
 * Nothing measured is stored: painting, eliding and the queries about the shown title go back to
 * the same width calculations, so they agree with each other after a resize. The size hints add up
 * the same paddings and gaps, which is why a row at its hinted width has room for the full title.
 * Apart from that, a private layout item reports each wrapped widget narrower than it is and then
 * hands it a wider rectangle, which lets a row reach past its column without the layout knowing.
 */
#include "Lanternwick/DesignSystem/MiniRow.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidgetItem>

#include <cmath>

namespace lanternwick {
namespace {

constexpr int padding = 8, spacing = 10, leadSlot = 16, minimumGap = 6;

QFont titleFont() { return Studio::font(13, StudioWeight::regular); }
QFont valueFont() { return Studio::mono(12, StudioWeight::regular); }

// The layout's cell, widened by the outset on each side: the row's negative
// padding, so its text lines up with the column while its highlight reaches past.
class OutsetItem final : public QWidgetItem {
 public:
  using QWidgetItem::QWidgetItem;
  // The 16 taken off here is what setGeometry adds back: a widget asking for 216 makes the layout
  // reserve 200 and is then given 216.
  QSize sizeHint() const override { return shrink(QWidgetItem::sizeHint()); }
  QSize minimumSize() const override { return shrink(QWidgetItem::minimumSize()); }
  QSize maximumSize() const override { return QWidgetItem::maximumSize(); }
  // The widget is given the wider cell, so its height is asked for that width.
  int heightForWidth(int width) const override { return QWidgetItem::heightForWidth(width + 2 * MiniRow::outset); }
  void setGeometry(const QRect& rect) override {
    QWidgetItem::setGeometry(rect.adjusted(-MiniRow::outset, 0, MiniRow::outset, 0));
  }
  // Undoes the widening, so the layout reads back the cell it set and not the widget's larger
  // rectangle.
  QRect geometry() const override { return QWidgetItem::geometry().adjusted(MiniRow::outset, 0, -MiniRow::outset, 0); }

 private:
  static QSize shrink(QSize size) { return {std::max(0, size.width() - 2 * MiniRow::outset), size.height()}; }
};

// addItem doesn't reparent the widget as addWidget would, so that is done by hand first.
// Reparenting also hides a widget, so one added to a parent already on screen has to be shown
// explicitly; otherwise it appears along with its parent.
void addOutset(QBoxLayout& layout, QWidget* widget) {
  QWidget* parent = layout.parentWidget();
  widget->setParent(parent);
  layout.addItem(new OutsetItem(widget));
  if (parent && parent->isVisible()) widget->show();
}

}  // namespace

MiniRow::MiniRow(const QString& title, const QString& value, std::function<void()> action, QWidget* lead,
                 QWidget* parent)
    : QAbstractButton(parent),
      title_(title),
      value_(value),
      action_(std::move(action)),
      lead_(lead),
      focusRing_(new FocusRing(this)) {
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setText(title_);
  setAccessibleName(value_.isEmpty() ? title_ : title_ + QStringLiteral(", ") + value_);
  if (lead_) {
    lead_->setParent(this);
    // The mark covers part of the row, so clicks on it must fall through to the button.
    lead_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void MiniRow::addTo(QBoxLayout& layout, MiniRow* row) { addOutset(layout, row); }

void MiniRow::addHolderTo(QBoxLayout& layout, QWidget* holder) {
  // The holder needs its layout before this call, or no margin makes up for the widening. Side
  // margins of 0 become 8, and each further call would add another 8.
  if (QLayout* inner = holder->layout()) {
    const QMargins margins = inner->contentsMargins();
    inner->setContentsMargins(margins.left() + outset, margins.top(), margins.right() + outset, margins.bottom());
  }
  addOutset(layout, holder);
}

double MiniRow::valueWidth() const { return std::ceil(QFontMetricsF(valueFont()).horizontalAdvance(value_)); }

QRectF MiniRow::titleRect() const {
  const double left = padding + leadSlot + spacing;
  // At width 198 with a value 40 wide, the title starts at 34 and keeps 198 - 8 - 56 - 34 = 100. A
  // value that doesn't show reserves nothing, so the title gets that room back.
  const double valueRoom = valueShown() ? valueWidth() + minimumGap + spacing : 0;
  return QRectF(left, 0, std::max(0.0, width() - padding - valueRoom - left), height());
}

bool MiniRow::valueShown() const {
  // Leaves out the gaps between title and value, so a value 40 wide still shows at width 82, where
  // the title's room is already 0.
  return !value_.isEmpty() && width() - 2 * padding - leadSlot - spacing >= valueWidth() - 0.5;
}

void MiniRow::setTitleElide(Qt::TextElideMode mode) {
  // A repaint is enough: the title is elided while painting, and the size hints measure it uncut.
  titleElide_ = mode;
  update();
}

QString MiniRow::shownTitle() const {
  return QFontMetricsF(titleFont()).elidedText(title_, titleElide_, titleRect().width());
}

bool MiniRow::titleCut() const {
  return QFontMetricsF(titleFont()).horizontalAdvance(title_) > titleRect().width() + 0.5;
}

QSize MiniRow::sizeHint() const {
  const double title = QFontMetricsF(titleFont()).horizontalAdvance(title_);
  const double content = leadSlot + spacing + title + (value_.isEmpty() ? 0 : spacing + minimumGap + valueWidth());
  return {static_cast<int>(std::ceil(content)) + 2 * padding, rowHeight};
}

// Counts no title at all, since it may be elided down to nothing, but keeps the value whole with
// its gaps.
QSize MiniRow::minimumSizeHint() const {
  const double content = leadSlot + spacing + (value_.isEmpty() ? 0 : spacing + minimumGap + valueWidth());
  return {static_cast<int>(std::ceil(content)) + 2 * padding, rowHeight};
}

void MiniRow::resizeEvent(QResizeEvent* event) {
  if (lead_) {
    const QSize size = lead_->sizeHint();
    // Centres the mark at its own hinted size: one of 10 by 10 in a row 32 high lands at (11, 11).
    // A mark wider than the slot sticks out on both sides.
    lead_->setGeometry(padding + (leadSlot - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                       size.height());
  }
  QAbstractButton::resizeEvent(event);
}

void MiniRow::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void MiniRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void MiniRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The highlight goes down first so that the focus ring and text stay on top of it.
  if (hovering_) fillShape(painter, QRectF(rect()), 8, Studio::color(Studio::hover));
  focusRing_->paint(painter, QRectF(rect()), 8);
  const QRectF title = titleRect();
  painter.setFont(titleFont());
  painter.setPen(Studio::color(Studio::ink));
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
  if (!valueShown()) return;
  painter.setFont(valueFont());
  painter.setPen(Studio::color(Studio::ink2));
  painter.drawText(QRectF(width() - padding - valueWidth(), 0, valueWidth(), height()),
                   Qt::AlignRight | Qt::AlignVCenter, value_);
}

}  // namespace lanternwick
