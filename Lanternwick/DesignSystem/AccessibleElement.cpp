/*
 * Tells screen readers what a widget is from a description attached to it. setAccessibleElement
 * stores the description in a child object and installs a factory that Qt asks for each widget's
 * interface. The factory gives described widgets an ElementAccessible, gives plain widgets between
 * a row and its controls a PassageAccessible, and leaves others to Qt. Painted parts have no
 * widget, so ElementAccessible makes a PartAccessible for each on demand. The interfaces look the
 * description up again on each call instead of keeping it; only the role is fixed when the
 * interface is made.
 */
#include "Lanternwick/DesignSystem/AccessibleElement.hpp"

#include <QAccessibleWidget>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lanternwick {
namespace {

// The description rides on the widget as a child object, so it goes with it.
class ElementHolder final : public QObject {
 public:
  // The name holderOf searches by. Inside this class it hides QObject's objectName(), so the
  // constructor passes this constant.
  static constexpr const char* objectName = "lanternwickAccessibleElement";

  ElementHolder(AccessibleElement element, QObject* parent) : QObject(parent), element_(std::move(element)) {
    setObjectName(QLatin1String(objectName));
  }
  const AccessibleElement& element() const { return element_; }

 private:
  AccessibleElement element_;
};

// The class has no Q_OBJECT macro, so the child is found by name and then checked with
// dynamic_cast; a missing child or a foreign object with that name gives null. Only direct
// children are searched, or a widget would pick up the description of one nested inside it.
const ElementHolder* holderOf(const QObject* object) {
  return dynamic_cast<const ElementHolder*>(
      object->findChild<QObject*>(QLatin1String(ElementHolder::objectName), Qt::FindDirectChildrenOnly));
}

// Null for a null or undescribed widget. The pointer lasts only until the description is replaced
// or the widget goes, so callers fetch it anew.
const AccessibleElement* elementOf(const QWidget* widget) {
  const ElementHolder* holder = widget ? holderOf(widget) : nullptr;
  return holder ? &holder->element() : nullptr;
}

// This is the test for a control throughout the code. StrongFocus and WheelFocus contain the
// TabFocus bit and pass; ClickFocus alone does not.
bool takesTabFocus(const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) != 0; }

// The child widgets of a row that shows its controls, or of a widget between
// it and them, that are such a control or hold one: what readers meet there.
// Read afresh each time, so a button added or taken away is followed.
QList<QWidget*> pathsToControls(const QWidget& widget) {
  QList<QWidget*> paths;
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A child that is a window of its own, such as a dialog, is not part of the row.
    if (child->isWindow()) continue;
    // A control stands for itself, and nothing inside it is searched.
    if (takesTabFocus(*child)) {
      paths.append(child);
      continue;
    }
    // The holder is listed, not the control deep inside it, so that each level leads to the next:
    // for a row with a box with a button, the row lists the box and the box lists the button.
    const QList<QWidget*> inside = child->findChildren<QWidget*>();
    if (std::ranges::any_of(inside, [](const QWidget* at) { return !at->isWindow() && takesTabFocus(*at); }))
      paths.append(child);
  }
  return paths;
}

// Whether the widget lies between a row that shows its controls and those
// controls: no control itself, inside no control, and below no other
// described widget before the row.
bool liesInRowShowingControls(const QWidget& widget) {
  if (widget.isWindow() || takesTabFocus(widget)) return false;
  for (const QWidget* at = widget.parentWidget(); at != nullptr; at = at->parentWidget()) {
    // The nearest described ancestor decides. It is looked at before the focus test below, so a
    // row that takes focus itself still counts as a row.
    if (const AccessibleElement* described = elementOf(at)) return described->showsControls;
    if (at->isWindow() || takesTabFocus(*at)) return false;
  }
  return false;
}

// Gives -1 for null, for an interface without an object, as painted parts are, and for a widget
// not in the list.
int indexAmong(const QList<QWidget*>& paths, const QAccessibleInterface* child) {
  return child && child->object() ? static_cast<int>(paths.indexOf(child->object())) : -1;
}

// The point and the rectangles are in screen coordinates. Where two overlap, the first in the list
// wins.
QAccessibleInterface* pathAt(const QList<QWidget*>& paths, int x, int y) {
  for (QWidget* path : paths) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(path);
    if (element && !element->state().invisible && element->rect().contains(x, y)) return element;
  }
  return nullptr;
}

// A widget between a row and its controls: a plain holder, whose only
// children for readers are those leading on to the controls.
class PassageAccessible final : public QAccessibleWidget {
 public:
  explicit PassageAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

  // The count, child, index and hit test all work from pathsToControls, so they agree on which
  // children there are and in what order.
  int childCount() const override { return static_cast<int>(pathsToControls(*widget()).size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> paths = pathsToControls(*widget());
    return index >= 0 && index < paths.size() ? QAccessible::queryAccessibleInterface(paths[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return indexAmong(pathsToControls(*widget()), child);
  }
  QAccessibleInterface* childAt(int x, int y) const override { return pathAt(pathsToControls(*widget()), x, y); }
};

// One painted part of a described widget, read from the widget's description
// each time it is asked, so it follows the widget.
class PartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PartAccessible(QWidget* widget, int index) : widget_(widget), index_(index) {}

  bool isValid() const override {
    // The index is compared with the present count: if a widget goes from five parts to three,
    // parts 3 and 4 turn invalid, and they are valid again once it grows back.
    const AccessibleElement* described = elementOf(widget_);
    return described && described->partCount && described->part && index_ < described->partCount();
  }
  // A painted part has no QObject of its own, so it is known by its registered id instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? part().name : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    // The description gives the rectangle in the widget's coordinates, while readers expect the
    // screen's. A part at (10, 4) in a widget whose corner is at (100, 200) is reported at (110,
    // 204).
    const QRect local = part().rect;
    return widget_ && local.isValid() ? QRect(widget_->mapToGlobal(local.topLeft()), local.size()) : QRect();
  }
  QAccessible::Role role() const override { return part().role; }
  QAccessible::State state() const override {
    QAccessible::State state = part().state;
    // A part can't be seen while its widget is hidden, whatever its own state says.
    if (widget_ && !widget_->isVisible()) state.invisible = true;
    return state;
  }
  // The cast picks the action base before the pointer becomes void; with two bases, the plain this
  // could point at the wrong one.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    QStringList names;
    for (const auto& [name, action] : part().actions) names.append(name);
    return names;
  }
  void doAction(const QString& name) override {
    // The loop keeps its own copy of the part alive, so the action stays valid while it runs even
    // if it changes the widget's description.
    for (const auto& [actionName, action] : part().actions) {
      if (actionName == name) {
        action();
        return;
      }
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  AccessiblePart part() const {
    // Lets the methods above answer from a default part when the widget, its description or this
    // index is gone.
    if (!isValid()) return {};
    return elementOf(widget_)->part(index_);
  }

  // Turns null when the widget is destroyed, as Qt may still hold this interface then.
  QPointer<QWidget> widget_;
  int index_;
};

// The interface of a described widget. Its children come from one source: painted parts first,
// else the paths to its controls, else the widget's usual children if the description keeps them,
// else none.
class ElementAccessible final : public QAccessibleWidget {
 public:
  ElementAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  // The parts were registered with Qt, which holds them by id; they would outlive this element if
  // not deleted here.
  ~ElementAccessible() override {
    for (const QAccessible::Id id : partIds_) QAccessible::deleteAccessibleInterface(id);
  }

  QString text(QAccessible::Text kind) const override {
    const AccessibleElement* described = element();
    if (described && kind == QAccessible::Name && described->name) return described->name();
    if (described && kind == QAccessible::Value && described->value) return described->value();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    // The description receives the usual state and changes it in place, so it need only set what
    // differs.
    QAccessible::State state = QAccessibleWidget::state();
    if (const AccessibleElement* described = element(); described && described->state) described->state(state);
    return state;
  }
  int childCount() const override {
    if (hasParts()) return element()->partCount();
    if (showsControls()) return static_cast<int>(pathsToControls(*widget()).size());
    return keepsChildren() ? QAccessibleWidget::childCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (showsControls()) {
      const QList<QWidget*> paths = pathsToControls(*widget());
      return index >= 0 && index < paths.size() ? QAccessible::queryAccessibleInterface(paths[index]) : nullptr;
    }
    if (hasParts()) {
      if (index < 0 || index >= childCount()) return nullptr;
      // Parts are made in order up to the one asked for: a first call for index 2 makes 0, 1 and
      // 2. A part's place in partIds_ thus equals its index, and later calls return the same
      // interface.
      while (partIds_.size() <= index) {
        partIds_.push_back(
            QAccessible::registerAccessibleInterface(new PartAccessible(widget(), static_cast<int>(partIds_.size()))));
      }
      return QAccessible::accessibleInterface(partIds_[index]);
    }
    return keepsChildren() ? QAccessibleWidget::child(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (showsControls()) return indexAmong(pathsToControls(*widget()), child);
    if (hasParts()) {
      // Only parts already made can match, since a reader can't hold one that child() hasn't given
      // out.
      for (int index = 0; index < partIds_.size(); ++index)
        if (QAccessible::accessibleInterface(partIds_[index]) == child) return index;
      return -1;
    }
    return keepsChildren() ? QAccessibleWidget::indexOfChild(child) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (showsControls()) return pathAt(pathsToControls(*widget()), x, y);
    if (hasParts()) {
      // Where parts overlap, the one with the lowest index wins.
      for (int index = 0; index < childCount(); ++index)
        if (child(index)->rect().contains(x, y)) return child(index);
      return nullptr;
    }
    return keepsChildren() ? QAccessibleWidget::childAt(x, y) : nullptr;
  }

  // Described actions replace the widget's usual ones and are not added to them. doAction and
  // keyBindingsForAction make the same choice, so a listed name is one that can be run.
  QStringList actionNames() const override {
    const AccessibleElement* described = element();
    if (!described || described->actions.empty()) return QAccessibleWidget::actionNames();
    QStringList names;
    for (const auto& [name, action] : described->actions) names.append(name);
    return names;
  }
  // Qt has descriptions for its standard actions only; for others the name serves as the
  // description.
  QString localizedActionDescription(const QString& name) const override {
    const QString standard = QAccessibleWidget::localizedActionDescription(name);
    return standard.isEmpty() ? name : standard;
  }
  void doAction(const QString& name) override {
    const AccessibleElement* described = element();
    if (!described || described->actions.empty()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    for (const auto& [actionName, action] : described->actions) {
      if (actionName == name) {
        action();
        return;
      }
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    const AccessibleElement* described = element();
    if (!described || described->actions.empty()) return QAccessibleWidget::keyBindingsForAction(name);
    return {};
  }

 private:
  const AccessibleElement* element() const { return elementOf(widget()); }
  bool keepsChildren() const {
    const AccessibleElement* described = element();
    return described && described->keepsChildren;
  }
  bool hasParts() const {
    const AccessibleElement* described = element();
    return described && described->partCount && described->part;
  }
  // Parts take precedence, so a description that sets both is read by its parts.
  bool showsControls() const {
    const AccessibleElement* described = element();
    return described && described->showsControls && !hasParts();
  }

  // Mutable because child() is const yet makes the parts. The list only grows; ids past the
  // present count stay for when the parts return.
  mutable QList<QAccessible::Id> partIds_;
};

// A widget's own description is looked for first, so a described widget inside such a row keeps
// its own interface. Null lets Qt go on to its other factories.
QAccessibleInterface* describedElement(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (const ElementHolder* holder = holderOf(object)) return new ElementAccessible(widget, holder->element().role);
  if (liesInRowShowingControls(*widget)) return new PassageAccessible(widget);
  return nullptr;
}

}  // namespace

// The factory is installed once, on the first call, however many widgets are described.
void setAccessibleElement(QWidget& widget, AccessibleElement element) {
  static const bool installed = [] {
    QAccessible::installFactory(describedElement);
    return true;
  }();
  (void)installed;
  // The old holder goes first, as two children of the same name would leave holderOf free to find
  // the outdated one. Deleting null on the first call does nothing.
  delete const_cast<ElementHolder*>(holderOf(&widget));
  // The widget becomes the parent and so owns the holder.
  new ElementHolder(std::move(element), &widget);
}

}  // namespace lanternwick
