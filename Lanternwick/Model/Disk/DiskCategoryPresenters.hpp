#pragma once

// How a disk report splits over its categories on screen: the meter's
// segments, the worth panel's figures and legend, and a category card's
// total. Blocked items can't be cleaned, so the meter and the legend leave
// them out, while a card counts everything it lists.

#include "LanternwickKit/Disk/DiskItem.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// A category's short title, for the worth panel's legend ("Agent
// worktrees", "Build output"), and the symbol its card and the overview's
// rows mark it with.
std::string_view diskCategoryShortTitle(DiskCategory category);
std::string_view diskCategorySymbol(DiskCategory category);

// A size as a large figure and a small unit: `formatBytes` split at its
// last space ("12.4 GB" is "12.4" over "GB", "< 0.1 MB" is "< 0.1" over "MB").
struct SizeParts {
  std::string figure;
  std::string unit;
  bool operator==(const SizeParts&) const = default;
};
SizeParts splitSize(std::int64_t bytes);

// The bytes of a category's items that aren't blocked.
std::int64_t unblockedBytes(const DiskReport& report, DiskCategory category);

struct MeterSegment {
  DiskCategory category = DiskCategory::worktrees;
  std::int64_t bytes = 0;
  double x = 0;      // from the meter's leading edge
  double width = 0;  // at least 4, even when the row then overflows
  double delay = 0;  // seconds before it grows in: 0.12 per segment shown before it

  bool operator==(const MeterSegment&) const = default;
};

inline constexpr double meterGap = 3;
inline constexpr double meterMinimumSegment = 4;

// The segments of the categories with unblocked bytes, in declaration
// order, laid out in `width`.
std::vector<MeterSegment> meterSegments(const DiskReport& report, double width);
// Segments are rounded by a fraction of the meter's height.
inline double meterCornerRadius(double height) { return height / 3.5; }

struct LegendEntry {
  DiskCategory category = DiskCategory::worktrees;
  std::string title;  // the category's short title
  std::int64_t bytes = 0;
  std::string bytesText;
  bool operator==(const LegendEntry&) const = default;
};
// One entry per category with unblocked bytes, in declaration order.
std::vector<LegendEntry> worthLegend(const DiskReport& report);

// A category card's total: every item it lists, blocked ones included.
std::string categoryCardTotal(const std::vector<DiskItem>& items);

// The sentence under a category card's title: the category's own, but for
// worktrees among which one was made by hand, which that sentence would
// call an agent's.
std::string categoryCardExplanation(DiskCategory category, const std::vector<DiskItem>& items);

struct WorthPanelLook {
  SizeParts reclaimable;
  std::string selectedBytes;  // "1.2 GB", in the line's strong type
  std::string selectedRest;   // the rest of the line
  std::vector<LegendEntry> legend;
  std::string accessibleName;  // "Worth a look: 12.4 GB"
};
WorthPanelLook presentWorthPanel(std::int64_t reclaimableBytes, std::int64_t selectedBytes, const DiskReport& report);

// The categories a report has items in, in declaration order: one card each.
std::vector<DiskCategory> cardCategories(const DiskReport& report);
// The size a full row bar stands for: the report's largest item, at least 1.
std::int64_t largestItemBytes(const DiskReport& report);

}  // namespace lanternwick
