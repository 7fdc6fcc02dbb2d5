#pragma once

// Puts the Tab order of the controls under a widget into the order its
// layouts place them in, as a person reads the screen: each layout's items
// first to last, a control's own parts before the next control. Qt's order is
// the order the controls were made, so rows made again on a change (a list
// refilled), or a part made after the one below it, would otherwise come out
// of place.

class QWidget;

namespace lanternwick {

void tabInReadingOrder(QWidget& root);

// Moves the focus to the next (or previous) control under `scope` in reading
// order, among those shown and enabled, round from the last to the first.
// A window calls it from focusNextPrevChild, so Tab follows what the screen
// shows now however its rows were made. False when `scope` holds no control.
bool focusInReadingOrder(QWidget& scope, bool next);

}  // namespace lanternwick
