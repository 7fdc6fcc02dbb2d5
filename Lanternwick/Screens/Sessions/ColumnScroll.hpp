#pragma once

// A tab's scrolling page column: the content in a `StudioColumn` inside a
// frameless vertical scroll area. The column places its content by hand, so
// a change of the content's height (a card filled, a row added) would not
// reach the scroll area; a watcher on the content passes it on.

class QScrollArea;
class QWidget;

namespace lanternwick {

QScrollArea* makeColumnScroll(QWidget* content, int top = 20, int bottom = 36);

}  // namespace lanternwick
