#pragma once

// The tone each disk category is drawn in. Every view that colours a
// category (rows, meter, legend, cards, the overview's disk card) takes it
// from this one table, so a category has one colour everywhere; its title
// and symbol are the model's (`Model/Disk/DiskCategoryPresenters`).

#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "LanternwickKit/Disk/DiskCategory.hpp"

#include <QColor>

namespace lanternwick {

StudioTone categoryTone(DiskCategory category);
// The category's tone as drawn now, in the current appearance.
QColor categoryColor(DiskCategory category, double opacity = 1.0);

}  // namespace lanternwick
