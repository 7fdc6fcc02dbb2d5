#include "Lanternwick/DesignSystem/StudioTabs.hpp"

#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <cmath>

namespace lanternwick {
namespace {

constexpr double barPadding = 3;
constexpr double tabSpacing = 2;
constexpr double tabPadding = 14;
constexpr double tabHeight = 28;

QFont titleFont() { return Studio::font(13, StudioWeight::medium); }

// The tabs are painted, so each is an accessible child of its own: a page
// tab named by its title, where it is drawn, selected while it is the
// selection, pressed through its action.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TabAccessible(StudioTabs* tabs, int index) : tabs_(tabs), index_(index) {}

  bool isValid() const override { return tabs_ && index_ < tabs_->options().size(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tabs_ ? tabs_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(tabs_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && isValid() ? tabs_->options()[index_].title : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = tabs_->tabRect(index_).toAlignedRect();
    return QRect(tabs_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    state.selectable = true;
    state.selected = tabs_->selectedIndex() == index_;
    state.invisible = !tabs_->isVisible();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) tabs_->choose(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<StudioTabs> tabs_;
  int index_;
};

class TabsAccessible final : public QAccessibleWidget {
 public:
  explicit TabsAccessible(StudioTabs* tabs) : QAccessibleWidget(tabs, QAccessible::PageTabList) {}
  ~TabsAccessible() override {
    for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return static_cast<int>(tabs()->options().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    while (ids_.size() <= index) {
      ids_.push_back(QAccessible::registerAccessibleInterface(new TabAccessible(tabs(), static_cast<int>(ids_.size()))));
    }
    return QAccessible::accessibleInterface(ids_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int index = 0; index < ids_.size(); ++index) {
      if (QAccessible::accessibleInterface(ids_[index]) == child) return index;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int index = 0; index < childCount(); ++index) {
      if (child(index)->rect().contains(x, y)) return child(index);
    }
    return nullptr;
  }

 private:
  StudioTabs* tabs() const { return static_cast<StudioTabs*>(widget()); }
  mutable QList<QAccessible::Id> ids_;
};

QAccessibleInterface* tabsAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("lanternwick::StudioTabs"))
    if (auto* tabs = qobject_cast<StudioTabs*>(object)) return new TabsAccessible(tabs);
  return nullptr;
}

}  // namespace

StudioTabs::StudioTabs(QList<TabOption> options, QVariant selection, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), pillProgress_(this, 1) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  static const bool installed = [] {
    QAccessible::installFactory(&tabsAccessible);
    return true;
  }();
  (void)installed;
  setCursor(Qt::PointingHandCursor);
  placePill(false);
}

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

QSize StudioTabs::sizeHint() const {
  const QRectF last = options_.isEmpty() ? QRectF(barPadding, barPadding, 0, tabHeight) : tabRect(static_cast<int>(options_.size()) - 1);
  return {static_cast<int>(std::ceil(last.right() + barPadding)), static_cast<int>(tabHeight + 2 * barPadding)};
}

QRectF StudioTabs::pillRect() const {
  if (pillTo_.isEmpty()) return {};
  if (pillFrom_.isEmpty()) return pillTo_;
  const double t = pillProgress_.value();
  const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(lerp(pillFrom_.left(), pillTo_.left()), pillTo_.top(), lerp(pillFrom_.width(), pillTo_.width()),
                pillTo_.height());
}

void StudioTabs::placePill(bool animated) {
  const auto index = selectedIndex();
  const QRectF target = index ? tabRect(*index) : QRectF();
  if (animated && !target.isEmpty() && !pillTo_.isEmpty()) {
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

void StudioTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int index = 0; index < options_.size(); ++index) {
    if (!tabRect(index).contains(event->position())) continue;
    choose(index);
    return;
  }
}

void StudioTabs::choose(int index) {
  if (index < 0 || index >= options_.size()) return;
  const std::optional<int> before = selectedIndex();
  selection_ = options_[index].value;
  placePill(true);
  if (QAccessible::isActive() && before != index) {
    if (QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(this)) {
      for (const int changed : {before.value_or(-1), index}) {
        if (QAccessibleInterface* tab = changed >= 0 ? tabs->child(changed) : nullptr) {
          QAccessible::State state;
          state.selected = true;
          QAccessibleStateChangeEvent event(tab, state);
          QAccessible::updateAccessibility(&event);
        }
      }
    }
  }
  emit selectionChanged(selection_);
}

void StudioTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar(QPointF(0, 0), QSizeF(sizeHint()));
  fillShape(painter, bar, 11, Studio::color(Studio::hover));
  innerBorder(painter, bar, 11, 1, Studio::color(Studio::line));

  const QRectF pill = pillRect();
  if (!pill.isEmpty()) {
    drawShadow(painter, pill, 8, Studio::color(Studio::shadow, 0.6), 4, QPointF(0, 2));
    fillShape(painter, pill, 8, Studio::color(Studio::selected));
    studioHairline(painter, pill, 8);
  }
  const auto selected = selectedIndex();
  painter.setFont(titleFont());
  for (int index = 0; index < options_.size(); ++index) {
    painter.setPen(Studio::color(selected == index ? Studio::ink : Studio::ink3));
    painter.drawText(tabRect(index), Qt::AlignCenter, options_[index].title);
  }
}

}  // namespace lanternwick
