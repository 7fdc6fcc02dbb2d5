#pragma once

// What one leftover's row on the Disk screen shows: its status chip, its
// size bar, when it was last used, what a screen reader hears and what
// "Show in Folder" reveals, worked out from the item and the selection so
// the widget only draws it.

#include "LanternwickKit/Disk/DiskItem.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct DiskItemRowLook {
  // The chip: a lock outranks the item's safety.
  enum class Status { locked, safe, review, risky };

  std::string title;
  std::string subtitle;
  std::optional<std::string> toolID;
  Status status = Status::safe;
  std::string statusText;
  std::vector<std::string> notes;       // inline Markdown
  std::optional<std::string> lockLine;  // the blocked reason, under the notes

  // Ticked in the model; a locked item ticked before a rescan locked it
  // still looks ticked, though clicks can't untick it.
  bool selected = false;
  bool locked = false;
  bool checkboxEnabled = true;
  bool clickable = true;
  double opacity = 1.0;    // 0.7 for a locked row
  bool hoverTints = true;  // the hover fill shows only on a free, unticked row

  // The bar's share of `largest`, not yet clamped (the bar clamps it).
  double fraction = 0;
  bool barDimmed = true;
  std::string sizeText;
  std::optional<std::string> usedText;  // "Used yesterday"

  std::string accessibleLabel;
  std::string accessibleValue;  // "Selected" or "Not selected"

  // What "Show in Folder" reveals; none disables the entry (a command
  // cache's subtitle is its command, not a place).
  std::optional<std::string> revealPath;
};

// `largest` is the largest item of the report (below 1 counts as 1); `now`
// and the locale word the last use.
DiskItemRowLook presentDiskItemRow(const DiskItem& item, const std::set<std::string>& selection, std::int64_t largest,
                                   std::string_view home, Date now, std::string_view localeID = {});

// The subtitle as a path: a "~" at its very start (only there) becomes the
// home folder; none when the result is not absolute.
std::optional<std::string> revealPathOfSubtitle(std::string_view subtitle, std::string_view home);

// The size bar's filled width in a bar `barWidth` wide: the fraction clamped
// to 0…1, never narrower than a 4-pixel stub.
double sizeBarFillWidth(double fraction, double barWidth);
// The fill's opacity while the item isn't ticked.
inline constexpr double sizeBarDimOpacity = 0.45;

}  // namespace lanternwick
