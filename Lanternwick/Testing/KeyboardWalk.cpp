#include "Lanternwick/Testing/KeyboardWalk.hpp"

#include "Lanternwick/DesignSystem/FocusRing.hpp"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace lanternwick {

std::vector<QWidget*> tabStops(QWidget& window, int limit) {
  QApplication::setActiveWindow(&window);
  window.activateWindow();
  QApplication::processEvents();
  // From the start of the order, not from where the window put focus.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  std::vector<QWidget*> stops;
  QWidget* at = &window;
  for (int step = 0; step < limit; ++step) {
    QTest::keyClick(at, Qt::Key_Tab);
    QApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != &window || std::ranges::find(stops, focused) != stops.end()) break;
    stops.push_back(focused);
    at = focused;
  }
  return stops;
}

QString describeControl(QWidget& control) {
  const QWidget* parent = control.parentWidget();
  QString name;
  if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&control))
    name = element->text(QAccessible::Name);
  return QStringLiteral("%1 '%2' in %3")
      .arg(QString::fromLatin1(control.metaObject()->className()), name.isEmpty() ? control.objectName() : name,
           QString::fromLatin1(parent ? parent->metaObject()->className() : "nothing"));
}

bool showsFocusRing(QWidget& focused) {
  // Focus comes afresh from Tab, as the window may have been turned to since.
  focused.clearFocus();
  focused.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The control's ring, or the ring of the field or box it is part of.
  for (QWidget* at = &focused; at; at = at->isWindow() ? nullptr : at->parentWidget())
    for (const FocusRing* ring : at->findChildren<FocusRing*>(Qt::FindDirectChildrenOnly))
      if (ring->shown()) return true;
  return false;
}

QStringList focusFaults(QWidget& focused) {
  QStringList faults;
  const QString who = describeControl(focused);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&focused);
  if (!element || element->text(QAccessible::Name).trimmed().isEmpty()) faults << who + ": no name";
  // A screen reader finds a control by going down from the application.
  for (QAccessibleInterface* at = element; at;) {
    QAccessibleInterface* parent = at->parent();
    if (!parent) break;
    if (parent->indexOfChild(at) < 0) {
      faults << who + ": out of reach, not a child of its parent " +
                    QString::fromLatin1(parent->object() ? parent->object()->metaObject()->className() : "part");
      break;
    }
    at = parent;
  }
  if (!showsFocusRing(focused)) faults << who + ": no focus ring";
  return faults;
}

namespace {

// The scroll area whose content holds the control; none for one outside
// every scrolled page, or laid over a page's view without scrolling with it.
QAbstractScrollArea* scrolledBy(QWidget& control) {
  for (QWidget* at = &control; at->parentWidget(); at = at->parentWidget()) {
    QWidget* holder = at->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(holder->parentWidget());
    if (area && holder == area->viewport()) return area->widget() == at ? area : nullptr;
  }
  return nullptr;
}

}  // namespace

QStringList readingOrderFaults(const std::vector<QWidget*>& stops) {
  QStringList faults;
  if (stops.empty()) return faults;
  // Places as the page lays them out, not as far as the walk scrolled it.
  for (QAbstractScrollArea* area : stops.front()->window()->findChildren<QAbstractScrollArea*>()) {
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(0);
  }
  const auto placed = [](QWidget& control) {
    return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size());
  };
  for (std::size_t index = 1; index < stops.size(); ++index) {
    // A scroll area and what it holds are read together, and a place inside
    // a scrolled page is not compared with one outside it (a bar floating
    // over the page's foot).
    if (stops[index - 1]->isAncestorOf(stops[index]) || stops[index]->isAncestorOf(stops[index - 1])) continue;
    if (scrolledBy(*stops[index - 1]) != scrolledBy(*stops[index])) continue;
    const QRect before = placed(*stops[index - 1]);
    const QRect now = placed(*stops[index]);
    if (now.bottom() < before.top() && now.left() <= before.right())
      faults << describeControl(*stops[index]) + ": after " + describeControl(*stops[index - 1]) + ", above it";
  }
  return faults;
}

QStringList sharedNameFaults(const std::vector<QWidget*>& stops) {
  QMap<QString, int> counts;
  for (QWidget* stop : stops) {
    // A text read where it stands may repeat; a control that acts may not.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(stop);
    QAccessibleActionInterface* acts = element ? element->actionInterface() : nullptr;
    if (!acts || !(acts->actionNames().contains(QAccessibleActionInterface::pressAction()) ||
                   acts->actionNames().contains(QAccessibleActionInterface::toggleAction())))
      continue;
    const QString name = element ? element->text(QAccessible::Name).trimmed() : QString();
    if (!name.isEmpty()) ++counts[name];
  }
  QStringList faults;
  for (auto [name, count] : counts.asKeyValueRange())
    if (count > 1) faults << QStringLiteral("'%1' names %2 controls").arg(name).arg(count);
  return faults;
}

QStringList keyboardFaults(QWidget& window) {
  QStringList faults;
  const std::vector<QWidget*> stops = tabStops(window);
  for (QWidget* control : stops) faults << focusFaults(*control);
  faults << readingOrderFaults(stops) << sharedNameFaults(stops);
  return faults;
}

namespace {

void collectNames(QAccessibleInterface& element, QStringList& names) {
  for (int index = 0; index < element.childCount(); ++index) {
    QAccessibleInterface* child = element.child(index);
    if (!child) continue;
    if (const QString name = child->text(QAccessible::Name); !name.isEmpty()) names << name;
    collectNames(*child, names);
  }
}

}  // namespace

QStringList accessibleNamesBelow(QWidget& widget) {
  QStringList names;
  if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget)) collectNames(*element, names);
  return names;
}

}  // namespace lanternwick
