#pragma once

// A window walked by Tab as a keyboard or screen-reader user walks it: each
// control the key reaches, and what is wrong with it when it has focus: no
// name a screen reader could read, a place in the accessible tree a screen
// reader can't reach from the application, or no focus ring shown; and where
// the order leaves the order a person reads the window in.

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace lanternwick {

// Makes the window the active one and presses Tab from its start until the
// focus comes round again: each control reached, in order (at most `limit`).
std::vector<QWidget*> tabStops(QWidget& window, int limit = 400);

// The focused control described for a failure: "Class 'name' in Parent".
QString describeControl(QWidget& control);

// Whether the control shows the design system's focus ring (`FocusRing`) once
// focus comes to it from Tab: its own, or that of the field or box it is
// part of. Focus is left on it.
bool showsFocusRing(QWidget& focused);

// What is wrong with the focused control, one line each, empty when nothing.
QStringList focusFaults(QWidget& focused);

// Where Tab leaves the reading order: a stop that lies wholly above the one
// before it and not in a column to its right ("'Open' after 'Copy fix', above
// it"). Columns are read one after another, each from the top.
QStringList readingOrderFaults(const std::vector<QWidget*>& stops);

// Names that more than one control that acts (a press or a toggle) carries:
// a screen reader user can't tell those apart ("'Open' names 2 controls").
QStringList sharedNameFaults(const std::vector<QWidget*>& stops);

// Every fault of every control Tab reaches in the window.
QStringList keyboardFaults(QWidget& window);

// The names a screen reader meets going down from the widget's element,
// depth first (elements without a name, such as holders, left out).
QStringList accessibleNamesBelow(QWidget& widget);

}  // namespace lanternwick
