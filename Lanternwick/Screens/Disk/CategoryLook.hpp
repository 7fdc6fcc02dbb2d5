#pragma once

// The look of each disk category: its tone, a short title for legends and
// its symbol. Every view that shows a category (rows, meter, legend, cards,
// the overview's disk card) takes it from this one table, so a category has
// one colour everywhere.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "LanternwickKit/Disk/DiskCategory.hpp"

#include <QColor>
#include <QString>

namespace lanternwick {

struct CategoryLook {
  StudioTone tone;
  const char* shortTitle;
  const char* symbol;
};

const CategoryLook& categoryLook(DiskCategory category);
// The category's tone as drawn now, in the current appearance.
QColor categoryColor(DiskCategory category, double opacity = 1.0);
QString categoryShortTitle(DiskCategory category);
QString categorySymbol(DiskCategory category);

}  // namespace lanternwick
