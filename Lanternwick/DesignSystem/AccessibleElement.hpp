#pragma once

// How a widget that paints its parts shows to screen readers: as one element
// with a role, a name, a value, a state and named actions, each read from the
// widget when asked, so they follow it as it changes, and, for a widget that
// paints parts a reader should meet one by one (the tabs of a tab bar), those
// parts as its children, and for a row with buttons, those buttons. The one
// way the screens and the design system describe such a widget; Qt's own
// description stays for everything not given here.

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace lanternwick {

// A part the widget paints that screen readers meet as a child of its own
// (a tab of a tab bar), as it is at the moment it is asked for.
struct AccessiblePart {
  QAccessible::Role role = QAccessible::Client;
  QString name;
  // Where it is drawn, in the widget's coordinates.
  QRect rect;
  QAccessible::State state;
  // Named actions in the order offered.
  std::vector<std::pair<QString, std::function<void()>>> actions;
};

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
  // One element still (a row read as one sentence), but the controls in it
  // that Tab reaches, its buttons, are its children, each with its own name,
  // so a reader that lands on one can place it. The widgets that hold such a
  // control come between, showing nothing else.
  bool showsControls = false;
  // Parts it paints, shown as its children in place of its child widgets:
  // how many there are now, and each as it is now.
  std::function<int()> partCount;
  std::function<AccessiblePart(int)> part;
};

// Describes the widget from now on; it should be called before anything asks
// for the widget's interface (in its constructor).
void setAccessibleElement(QWidget& widget, AccessibleElement element);

}  // namespace lanternwick
