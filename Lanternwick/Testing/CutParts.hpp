#pragma once

// What a window at its smallest size cuts, for the tests of the screens and
// the shell: every button whole inside the window (from above and below,
// scrolling reaches it; a row's hover highlight too, which reaches past its
// column), every readout's label, caption, figure and visual
// whole, a header's subtitle whole and clear of the header's other parts, the
// texts that must show whole, a row's title (once its figure gave way), an
// inventory tile's title, every chip, the activity strip's title and legends, and a
// setting's label broken only between words.

#include <QRect>
#include <QStringList>

class QWidget;

namespace lanternwick {

// The part of `widget` its window shows, in the window's coordinates: cut by
// every ancestor from the sides, but from above and below only by those
// inside the nearest scroll area (scrolling reaches the rest).
QRect shownPart(const QWidget& widget);

enum class TextsWhole {
  every,     // no text of the screen may be cut, but a path in its middle
  captions,  // only captions in capitals (a path or a name may end in "…")
};

// Everything cut in `root` (a window or a screen in it), one line each.
QStringList cutParts(const QWidget& root, TextsWhole texts);

}  // namespace lanternwick
