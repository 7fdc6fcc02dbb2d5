/*
 * Measures a laid-out widget tree and reports, as lines of text, what doesn't fit. cutParts goes
 * through the visible descendants and asks each kind of widget its own questions, while shownPart
 * works out how much of a widget its ancestors leave in view. Rectangles of different widgets are
 * compared in the window's coordinates, which inWindow gives. Nothing is changed on the way, so
 * the result describes the layout as it stands at the call.
 */
#include "Lanternwick/Testing/CutParts.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/MiniRow.hpp"
#include "Lanternwick/DesignSystem/Readout.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Screens/Config/ActivityStrip.hpp"
#include "Lanternwick/Screens/Config/InventorySmallViews.hpp"
#include "Lanternwick/Screens/Settings/SettingsCard.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace lanternwick {
namespace {

// The accessible name comes first, and a button without one falls back to its text. The place is
// in the window's coordinates, to match the shown part printed beside it.
QString describe(const QWidget& widget) {
  QString name = widget.accessibleName();
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget); button && name.isEmpty()) name = button->text();
  const QPoint place = widget.mapTo(widget.window(), QPoint(0, 0));
  return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
      .arg(QString::fromUtf8(widget.metaObject()->className()), name)
      .arg(place.x())
      .arg(place.y())
      .arg(widget.width())
      .arg(widget.height());
}

QRect inWindow(const QWidget& widget) { return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()}; }

}  // namespace

// Starts from the widget's whole rectangle and narrows it by one ancestor after another, up to and
// including the window. A button 100 wide at x 250 in a window 300 wide keeps columns 250 to 299,
// so its shown width is 50.
QRect shownPart(const QWidget& widget) {
  const QWidget* window = widget.window();
  QRect shown = inWindow(widget);
  bool scrolled = false;
  for (const QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    const QRect area = inWindow(*ancestor);
    auto* scroll = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
    // The flag is set at the viewport itself, before the vertical cut below, and stays set for the
    // ancestors further out. So neither the viewport nor anything around it cuts from above or
    // below, while the sides are still cut.
    scrolled = scrolled || (scroll && scroll->viewport() == ancestor);
    shown.setLeft(std::max(shown.left(), area.left()));
    shown.setRight(std::min(shown.right(), area.right()));
    if (!scrolled) {
      shown.setTop(std::max(shown.top(), area.top()));
      shown.setBottom(std::min(shown.bottom(), area.bottom()));
    }
    if (ancestor == window) break;
  }
  return shown;
}

// The root itself isn't examined, only its descendants. `texts` changes the StudioText check
// alone; the other checks run the same in both modes. One widget may add several lines, and an
// empty list means that no check found anything.
QStringList cutParts(const QWidget& root, TextsWhole texts) {
  QStringList cut;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    // isVisible() is false for everything in a window that hasn't been shown, so show the window
    // before the call or the list comes back empty.
    if (!widget->isVisible()) continue;
    if (qobject_cast<const QAbstractButton*>(widget)) {
      if (widget->width() <= 0 || widget->height() <= 0) {
        cut << "empty button " + describe(*widget);
      } else if (const QRect shown = shownPart(*widget); !shown.contains(inWindow(*widget))) {
        cut << "button out of reach " + describe(*widget) +
                   QStringLiteral(" (shown %1,%2 %3x%4)")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height());
      }
    }
    if (auto* readout = qobject_cast<const Readout*>(widget)) {
      if (readout->width() < readout->sizeHint().width()) cut << "readout cut " + readout->accessibleName();
      // Only the widths are compared, so a readout cut from above or below isn't reported here.
      if (shownPart(*widget).width() != widget->width()) cut << "readout out of the window " + describe(*widget);
      if (readout->labelCut()) cut << "the label of " + readout->accessibleName() + " is cut";
      if (readout->captionCut()) cut << "the caption of " + readout->accessibleName() + " is cut";
      if (!readout->rect().contains(readout->vizGeometry()))
        cut << "the visual of " + readout->accessibleName() + " is outside";
    }
    if (auto* header = qobject_cast<const StudioHeader*>(widget)) {
      if (header->shownSubtitle() != header->subtitle()) cut << "subtitle cut: " + header->shownSubtitle();
      // Only direct children have a geometry() in the header's own coordinates. toAlignedRect()
      // rounds outwards, so a piece that touches part of a pixel of the subtitle's rectangle
      // counts as over it.
      for (const QWidget* piece : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (piece->isVisible() && piece->geometry().intersects(header->subtitleRect().toAlignedRect()))
          cut << "header piece over the subtitle " + describe(*piece);
      }
    }
    // A caption in capitals names what stands under it: never cut. A path
    // cut in its middle keeps both ends and shows its whole on hover.
    if (auto* text = qobject_cast<const StudioText*>(widget);
        text && text->cut() &&
        ((texts == TextsWhole::every && text->elideMode() != Qt::ElideMiddle) || text->capitals()))
      cut << "\"" + text->shownText() + "\" is cut to \"" + text->elidedText() + "\"";
    // A row is read for its figure: its title is cut, never the figure.
    if (auto* row = qobject_cast<const MiniRow*>(widget); row && !row->value().isEmpty() && !row->valueShown())
      cut << "the row " + row->title() + " loses its figure " + row->value();
    // A chip (a row's reason, a state) has no short form: it shows whole.
    if (auto* chip = qobject_cast<const Chip*>(widget); chip && chip->width() < chip->sizeHint().width())
      cut << "the chip " + chip->text() + " is cut";
    if (auto* tile = qobject_cast<const KindTile*>(widget); tile && tile->titleCut())
      cut << "the tile " + tile->accessibleName() + " is cut";
    if (auto* strip = qobject_cast<const ActivityStrip*>(widget)) {
      if (strip->titleCut()) cut << "the strip's title is cut";
      if (!strip->showsLegends()) cut << "the strip's legends are left out";
    }
    if (auto* row = qobject_cast<const SettingRow*>(widget)) {
      const StudioText& label = *row->labelText();
      const QFontMetrics metrics(label.font());
      for (const QString& word : label.text().split(u' ', Qt::SkipEmptyParts)) {
        // A word wider than the label can't fit on a line of its own: one 90 wide in a label 80
        // wide has to break. Words are split at spaces only, so a hyphenated one is measured
        // whole, and two such words give the same line twice.
        if (metrics.horizontalAdvance(word) > label.width()) cut << "setting label broken in a word: " + label.text();
      }
    }
  }
  return cut;
}

}  // namespace lanternwick
