/*
 * Looks up a category's tone, short title and symbol in one constant table, with the enum's
 * numeric value as the index. The other functions go through categoryLook.
 */
#include "Lanternwick/Screens/Disk/CategoryLook.hpp"

#include <array>

namespace lanternwick {
namespace {

// In the categories' declaration order.
constexpr std::array<CategoryLook, 6> looks{{
    {StudioTone::accent, "Agent worktrees", "arrow.triangle.branch"},
    {StudioTone::blue, "Build output", "shippingbox"},
    {StudioTone::green, "Transcripts", "doc.text"},
    {StudioTone::neutral, "Package caches", "archivebox"},
    {StudioTone::muted, "Tool caches", "hammer"},
    {StudioTone::muted, "Local models", "cpu"},
}};

}  // namespace

// There is no range check: value 1 picks the "Build output" entry, and reordering the enum without
// the table would mix up the looks.
const CategoryLook& categoryLook(DiskCategory category) { return looks[static_cast<std::size_t>(category)]; }

QColor categoryColor(DiskCategory category, double opacity) {
  return Studio::color(categoryLook(category).tone, opacity);
}

QString categoryShortTitle(DiskCategory category) { return QString::fromUtf8(categoryLook(category).shortTitle); }

QString categorySymbol(DiskCategory category) { return QString::fromUtf8(categoryLook(category).symbol); }

}  // namespace lanternwick
