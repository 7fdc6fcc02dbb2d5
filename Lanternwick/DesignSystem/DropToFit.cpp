/*
 * Hides a row's parts one by one, forcing a layout pass after each change so that cut() is asked
 * about current widths.
 */
#include "Lanternwick/DesignSystem/DropToFit.hpp"

#include "Lanternwick/DesignSystem/StudioText.hpp"

#include <QLayout>

#include <ranges>

namespace lanternwick {
namespace {

void layOutAgain(QWidget* holder) {
  if (holder == nullptr || holder->layout() == nullptr) return;
  holder->layout()->invalidate();
  holder->layout()->activate();
}

}  // namespace

void dropUntilWhole(const StudioText& kept, const std::vector<QWidget*>& parts) {
  QWidget* holder = kept.parentWidget();
  for (QWidget* part : parts) part->setVisible(true);
  // Containers inside the row go first, so the row is then laid out with their new size hints.
  for (QWidget* part : parts)
    if (part->parentWidget() != holder) layOutAgain(part->parentWidget());
  layOutAgain(holder);
  for (QWidget* part : parts | std::views::reverse) {
    // Asked before each hide, so no further part goes once the text fits.
    if (!kept.cut()) return;
    part->setVisible(false);
    if (part->parentWidget() != holder) layOutAgain(part->parentWidget());
    layOutAgain(holder);
  }
}

}  // namespace lanternwick
