/*
 * Turns a disk report into the texts, sums and layout that the meter, the worth panel and the
 * category cards show. The functions keep no state and work from their arguments, so they can be
 * called in any order. unblockedBytes feeds both the meter and the legend, which keeps the two in
 * step, and formatBytes words the sizes. Categories are walked with allCases, which gives the
 * lists a fixed order whatever the order of the report's items.
 */
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Disk/DiskScanner.hpp"
#include "RuleEngine/Document/EnumText.hpp"

#include <algorithm>

namespace lanternwick {

// The switch has no default, so a compiler that checks enum switches can point out a new category;
// a value outside the enum gives an empty title. The views refer to literals and stay valid.
std::string_view diskCategoryShortTitle(DiskCategory category) {
  switch (category) {
    case DiskCategory::worktrees: return "Agent worktrees";
    case DiskCategory::buildOutput: return "Build output";
    case DiskCategory::transcripts: return "Transcripts";
    case DiskCategory::packageCaches: return "Package caches";
    case DiskCategory::devTools: return "Tool caches";
    case DiskCategory::models: return "Local models";
  }
  return {};
}

std::string_view diskCategorySymbol(DiskCategory category) {
  switch (category) {
    case DiskCategory::worktrees: return "arrow.triangle.branch";
    case DiskCategory::buildOutput: return "shippingbox";
    case DiskCategory::transcripts: return "doc.text";
    case DiskCategory::packageCaches: return "archivebox";
    case DiskCategory::devTools: return "hammer";
    case DiskCategory::models: return "cpu";
  }
  return {};
}

SizeParts splitSize(std::int64_t bytes) {
  // The unit is the last word: "< 0.1 MB" is "< 0.1" and "MB".
  const std::string text = formatBytes(bytes);
  const std::size_t space = text.rfind(' ');
  // A text without a space becomes the figure whole, with an empty unit.
  if (space == std::string::npos) return {text, ""};
  return {text.substr(0, space), text.substr(space + 1)};
}

std::int64_t unblockedBytes(const DiskReport& report, DiskCategory category) {
  std::int64_t total = 0;
  for (const DiskItem& item : report.items)
    if (item.category == category && !item.blockedReason) total += item.bytes;
  return total;
}

std::vector<MeterSegment> meterSegments(const DiskReport& report, double width) {
  std::vector<MeterSegment> segments;
  std::int64_t total = 0;
  for (DiskCategory category : allCases<DiskCategory>()) {
    const std::int64_t bytes = unblockedBytes(report, category);
    if (bytes < 1) continue;
    // The delay uses the number of segments already added, so skipped categories leave no pause:
    // the first three get 0, 0.12 and 0.24 s.
    segments.push_back({category, bytes, 0, 0, 0.12 * static_cast<double>(segments.size())});
    total += bytes;
  }
  const double totalBytes = static_cast<double>(std::max<std::int64_t>(total, 1));
  // Gaps lie between segments, one fewer than there are segments. The empty case is handled apart
  // because the unsigned size minus 1 would wrap around.
  const double available = width - meterGap * static_cast<double>(segments.empty() ? 0 : segments.size() - 1);
  double x = 0;
  for (MeterSegment& segment : segments) {
    segment.x = x;
    // At width 103, 300 and 100 bytes share the 100 left after one gap: widths 75 and 25, at x 0
    // and 78. With 999 and 1 bytes the second is raised from 0.1 to 4, and the row ends at 106.9.
    segment.width = std::max(available * static_cast<double>(segment.bytes) / totalBytes, meterMinimumSegment);
    x += segment.width + meterGap;
  }
  return segments;
}

std::vector<LegendEntry> worthLegend(const DiskReport& report) {
  std::vector<LegendEntry> entries;
  for (DiskCategory category : allCases<DiskCategory>()) {
    const std::int64_t bytes = unblockedBytes(report, category);
    // The same threshold and order as in meterSegments, so legend entries and meter segments match
    // one to one.
    if (bytes >= 1)
      entries.push_back({category, std::string(diskCategoryShortTitle(category)), bytes, formatBytes(bytes)});
  }
  return entries;
}

std::string categoryCardTotal(const std::vector<DiskItem>& items) {
  std::int64_t total = 0;
  for (const DiskItem& item : items) total += item.bytes;
  return formatBytes(total);
}

// One item with the git tool id is enough to change the sentence; an empty list keeps the
// category's own.
std::string categoryCardExplanation(DiskCategory category, const std::vector<DiskItem>& items) {
  const bool handMade = category == DiskCategory::worktrees && std::ranges::any_of(items, [](const DiskItem& item) {
                          return item.toolID == DiskScanner::WorktreeCandidate::gitToolID;
                        });
  if (handMade)
    return "Worktrees agents made for their tasks, and ones made by hand, which are never ticked for you. Clean ones "
           "are removed with git; ones with changes go to the Trash.";
  return std::string(diskCategoryExplanation(category));
}

// Both totals come from the caller and are not checked against the report, which supplies just the
// legend. The rest of the line begins with a space because it follows the selected size directly.
WorthPanelLook presentWorthPanel(std::int64_t reclaimableBytes, std::int64_t selectedBytes, const DiskReport& report) {
  const SizeParts reclaimable = splitSize(reclaimableBytes);
  return {reclaimable, formatBytes(selectedBytes), " selected. You'll see everything before anything is removed.",
          worthLegend(report), "Worth a look: " + reclaimable.figure + " " + reclaimable.unit};
}

// Blocked and zero-byte items count here, so a category can have a card and yet no meter segment
// or legend entry.
std::vector<DiskCategory> cardCategories(const DiskReport& report) {
  std::vector<DiskCategory> categories;
  for (DiskCategory category : allCases<DiskCategory>())
    if (std::ranges::any_of(report.items, [&](const DiskItem& item) { return item.category == category; }))
      categories.push_back(category);
  return categories;
}

std::int64_t largestItemBytes(const DiskReport& report) {
  // Starting at 1 keeps a bar's share from dividing by zero when the report is empty or its items
  // have no bytes.
  std::int64_t largest = 1;
  for (const DiskItem& item : report.items) largest = std::max(largest, item.bytes);
  return largest;
}

}  // namespace lanternwick
