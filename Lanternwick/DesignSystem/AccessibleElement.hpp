#pragma once

// How a widget that paints its parts shows to screen readers: as one element
// with a role, a name, a value, a state and named actions, each read from the
// widget when asked, so they follow it as it changes. The one way the screens
// and the design system describe such a widget; Qt's own description stays
// for everything not given here.

#include <QAccessible>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace lanternwick {

struct AccessibleElement {
  QAccessible::Role role = QAccessible::Client;
  // Unset: the widget's accessible name.
  std::function<QString()> name;
  // Unset: Qt's value for the widget (none for a plain widget).
  std::function<QString()> value;
  // Adds to the state Qt gives the widget.
  std::function<void(QAccessible::State&)> state;
  // Named actions in the order offered; `QAccessibleActionInterface::pressAction()`
  // and the like keep their standard meaning.
  std::vector<std::pair<QString, std::function<void()>>> actions;
  // A widget whose children are shown to screen readers too (by default
  // it is one element and its child widgets are hidden).
  bool keepsChildren = false;
};

// Describes the widget from now on; it should be called before anything asks
// for the widget's interface (in its constructor).
void setAccessibleElement(QWidget& widget, AccessibleElement element);

}  // namespace lanternwick
