#pragma once

// Puts the Tab order of the controls under a widget into the order its
// layouts place them in, as a person reads the screen: each layout's items
// first to last, a control's own parts before the next control. Qt's order is
// the order the controls were made, so rows made again on a change (a list
// refilled) would otherwise come after everything made before them.

class QWidget;

namespace lanternwick {

void tabInReadingOrder(QWidget& root);

}  // namespace lanternwick
