#include "Lanternwick/DesignSystem/AccessibleElement.hpp"

#include <QAccessibleWidget>
#include <QWidget>

namespace lanternwick {
namespace {

// The description rides on the widget as a child object, so it goes with it.
class ElementHolder final : public QObject {
 public:
  static constexpr const char* objectName = "lanternwickAccessibleElement";

  ElementHolder(AccessibleElement element, QObject* parent) : QObject(parent), element_(std::move(element)) {
    setObjectName(QLatin1String(objectName));
  }
  const AccessibleElement& element() const { return element_; }

 private:
  AccessibleElement element_;
};

const ElementHolder* holderOf(const QObject* object) {
  return dynamic_cast<const ElementHolder*>(
      object->findChild<QObject*>(QLatin1String(ElementHolder::objectName), Qt::FindDirectChildrenOnly));
}

class ElementAccessible final : public QAccessibleWidget {
 public:
  ElementAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text kind) const override {
    const AccessibleElement* described = element();
    if (described && kind == QAccessible::Name && described->name) return described->name();
    if (described && kind == QAccessible::Value && described->value) return described->value();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (const AccessibleElement* described = element(); described && described->state) described->state(state);
    return state;
  }
  int childCount() const override { return keepsChildren() ? QAccessibleWidget::childCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    return keepsChildren() ? QAccessibleWidget::child(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return keepsChildren() ? QAccessibleWidget::indexOfChild(child) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return keepsChildren() ? QAccessibleWidget::childAt(x, y) : nullptr;
  }

  QStringList actionNames() const override {
    const AccessibleElement* described = element();
    if (!described || described->actions.empty()) return QAccessibleWidget::actionNames();
    QStringList names;
    for (const auto& [name, action] : described->actions) names.append(name);
    return names;
  }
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
  const AccessibleElement* element() const {
    const ElementHolder* holder = widget() ? holderOf(widget()) : nullptr;
    return holder ? &holder->element() : nullptr;
  }
  bool keepsChildren() const {
    const AccessibleElement* described = element();
    return described && described->keepsChildren;
  }
};

QAccessibleInterface* describedElement(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const ElementHolder* holder = holderOf(object);
  if (!holder) return nullptr;
  return new ElementAccessible(static_cast<QWidget*>(object), holder->element().role);
}

}  // namespace

void setAccessibleElement(QWidget& widget, AccessibleElement element) {
  static const bool installed = [] {
    QAccessible::installFactory(describedElement);
    return true;
  }();
  (void)installed;
  delete const_cast<ElementHolder*>(holderOf(&widget));
  new ElementHolder(std::move(element), &widget);
}

}  // namespace lanternwick
