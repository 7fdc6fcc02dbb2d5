#pragma once

// What the Disk screen shows around its panels and cards: the header's
// subtitle, which content stands (loading, the empty state or the report),
// and the selection bar at the bottom.

#include "LanternwickKit/Disk/DiskItem.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct DiskScreenLook {
  enum class Content { loading, empty, report };

  std::string subtitle;  // "Scanned in 4.3s", "Scanning…", or empty
  Content content = Content::loading;
  std::string loadingMessage;  // the scan's phase and "…", else "Scanning…"

  std::string barSummary;  // "3 selected · 1.2 GB", or "Nothing selected"
  std::string barCaption;
  bool showsClear = false;
  bool reviewEnabled = false;
  bool scanBusy = false;
};

// `selected` is the model's ticked items that can be cleaned.
DiskScreenLook presentDiskScreen(const std::optional<DiskReport>& report, bool scanning, const std::string& progress,
                                 bool cleaning, const std::vector<DiskItem>& selected);

// Seconds after the screen shows that a category's card fades in: by its
// place among all six categories, shown or not.
double categoryCardDelay(DiskCategory category);

}  // namespace lanternwick
