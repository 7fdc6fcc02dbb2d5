/*
 * Draws a row of tabs on one bar, with a pill behind the selected one that slides when the choice
 * changes. selection_ holds a value, which selectedIndex looks up among the options, and tabRect
 * gives painting, mouse hits, accessibility and the pill the same geometry. Clicks, keys and the
 * accessible press action all go through choose, which stores the value, starts the slide and
 * emits selectionChanged. setSelection moves the pill at once and emits nothing.
 */
#include "Lanternwick/DesignSystem/StudioTabs.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lanternwick {
namespace {

constexpr double barPadding = 3;
constexpr double tabSpacing = 2;
constexpr double tabPadding = 14;
constexpr double tabHeight = 28;

QFont titleFont() { return Studio::font(13, StudioWeight::medium); }

}  // namespace

StudioTabs::StudioTabs(QList<TabOption> options, QVariant selection, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      selection_(std::move(selection)),
      pillProgress_(this, 1),
      focusRing_(new FocusRing(this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  // The tabs are painted, so each is an accessible child of its own: a page
  // tab named by its title, where it is drawn, selected while it is the
  // selection, pressed through its action.
  setAccessibleElement(*this, {.role = QAccessible::PageTabList,
                               .partCount = [this] { return static_cast<int>(options_.size()); },
                               .part =
                                   [this](int index) {
                                     // Each call describes the tab from the current options and
                                     // selection. toAlignedRect rounds outwards, so the whole tab
                                     // is covered.
                                     AccessiblePart tab{.role = QAccessible::PageTab,
                                                        .name = options_[index].title,
                                                        .rect = tabRect(index).toAlignedRect()};
                                     tab.state.selectable = true;
                                     tab.state.selected = selectedIndex() == index;
                                     tab.actions.emplace_back(QAccessibleActionInterface::pressAction(),
                                                              [this, index] { choose(index); });
                                     return tab;
                                   }});
  setCursor(Qt::PointingHandCursor);
  placePill(false);
}

// Gives the first option whose value equals the selection. A selection that matches none gives
// nullopt, and then no pill is drawn.
std::optional<int> StudioTabs::selectedIndex() const {
  for (int index = 0; index < options_.size(); ++index) {
    if (options_[index].value == selection_) return index;
  }
  return std::nullopt;
}

QRectF StudioTabs::tabRect(int index) const {
  const QFontMetricsF metrics(titleFont());
  double x = barPadding;
  for (int i = 0; i < options_.size(); ++i) {
    const double width = std::ceil(metrics.horizontalAdvance(options_[i].title)) + 2 * tabPadding;
    if (i == index) return QRectF(x, barPadding, width, tabHeight);
    x += width + tabSpacing;
  }
  return {};
}

// The last tab's right edge plus the padding: 75 for the single 69-wide tab above, and 6 with no
// options. The height is 34.
QSize StudioTabs::sizeHint() const {
  const QRectF last = options_.isEmpty() ? QRectF(barPadding, barPadding, 0, tabHeight)
                                         : tabRect(static_cast<int>(options_.size()) - 1);
  return {static_cast<int>(std::ceil(last.right() + barPadding)), static_cast<int>(tabHeight + 2 * barPadding)};
}

// Blends left edge and width separately, so the pill also grows or shrinks on its way. Halfway
// from a tab at 3, 69 wide, to one at 74, 89 wide, it lies at 38.5 and is 79 wide. An empty
// pillFrom_ means there is no slide.
QRectF StudioTabs::pillRect() const {
  if (pillTo_.isEmpty()) return {};
  if (pillFrom_.isEmpty()) return pillTo_;
  const double t = pillProgress_.value();
  const auto lerp = [t](double a, double b) {
    return a + (b - a) * t;
  };
  return QRectF(lerp(pillFrom_.left(), pillTo_.left()), pillTo_.top(), lerp(pillFrom_.width(), pillTo_.width()),
                pillTo_.height());
}

void StudioTabs::placePill(bool animated) {
  const auto index = selectedIndex();
  const QRectF target = index ? tabRect(*index) : QRectF();
  // A slide needs both ends: coming from no selection, the pill appears in place.
  if (animated && !target.isEmpty() && !pillTo_.isEmpty()) {
    // Must be read before pillTo_ and the progress change, as pillRect depends on both. A choice
    // made during a slide then starts from where the pill is at that moment, without a jump.
    pillFrom_ = pillRect();
    pillTo_ = target;
    pillProgress_.jumpTo(0);
    pillProgress_.animateTo(1, springMilliseconds(tabSpring), springCurve(tabSpring));
  } else {
    pillFrom_ = QRectF();
    pillTo_ = target;
    pillProgress_.jumpTo(1);
  }
  update();
}

void StudioTabs::setSelection(const QVariant& value) {
  selection_ = value;
  placePill(false);
}

// A release in the gap between two tabs or on the bar's padding chooses nothing. One on the
// selected tab still reaches choose, so selectionChanged is emitted again.
void StudioTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int index = 0; index < options_.size(); ++index) {
    if (!tabRect(index).contains(event->position())) continue;
    choose(index);
    return;
  }
}

// The arrows, Home and End pick a tab as a click does.
void StudioTabs::keyPressEvent(QKeyEvent* event) {
  const int last = static_cast<int>(options_.size()) - 1;
  // With no selection, -1 makes either arrow pick the first tab: Left gives max(0, -2) and Right
  // min(last, 0).
  const int current = selectedIndex().value_or(-1);
  std::optional<int> target;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: target = std::max(0, current - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: target = std::min(last, current + 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    default: QWidget::keyPressEvent(event); return;
  }
  focusRing_->movedByKeyboard();
  // Pressing an arrow at the end of the row changes nothing and emits nothing. With no options,
  // Right and End give -1 and stop here, while Left and Home give 0, which choose turns away.
  if (*target >= 0 && *target != current) choose(*target);
}

void StudioTabs::choose(int index) {
  if (index < 0 || index >= options_.size()) return;
  // Taken before selection_ is overwritten, since the index is found by searching for that value.
  const std::optional<int> before = selectedIndex();
  selection_ = options_[index].value;
  placePill(true);
  if (QAccessible::isActive() && before != index) {
    if (QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(this)) {
      // Both the tab that lost the selection and the one that gained it are reported; -1, for no
      // earlier selection, is skipped.
      for (const int changed : {before.value_or(-1), index}) {
        if (QAccessibleInterface* tab = changed >= 0 ? tabs->child(changed) : nullptr) {
          QAccessible::State state;
          // The event's state names the flags that changed, not their new values, so it is true
          // for both tabs.
          state.selected = true;
          QAccessibleStateChangeEvent event(tab, state);
          QAccessible::updateAccessibility(&event);
        }
      }
    }
  }
  // Emitted last, so that listeners find the new selection and the pill's new target in place.
  emit selectionChanged(selection_);
}

void StudioTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The bar keeps its own size at the top left, even if the widget is given more room.
  const QRectF bar(QPointF(0, 0), QSizeF(sizeHint()));
  fillShape(painter, bar, 11, Studio::color(Studio::hover));
  innerBorder(painter, bar, 11, 1, Studio::color(Studio::line));

  const QRectF pill = pillRect();
  if (!pill.isEmpty()) {
    drawShadow(painter, pill, 8, Studio::color(Studio::shadow, 0.6), 4, QPointF(0, 2));
    fillShape(painter, pill, 8, Studio::color(Studio::selected));
    studioHairline(painter, pill, 8);
  }
  // With no selection the focus ring goes round the first tab, the one an arrow key would pick.
  focusRing_->paint(painter, pill.isEmpty() ? tabRect(0) : pill, 8);
  const auto selected = selectedIndex();
  painter.setFont(titleFont());
  for (int index = 0; index < options_.size(); ++index) {
    painter.setPen(Studio::color(selected == index ? Studio::ink : Studio::ink3));
    painter.drawText(tabRect(index), Qt::AlignCenter, options_[index].title);
  }
}

}  // namespace lanternwick
