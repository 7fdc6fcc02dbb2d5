#pragma once

// One entry of the recently-cleaned sheet: its details line (when, size and
// where it is now), its weekly-cleanup chip, and whether Put Back shows and
// works. The entry's state is read from the disk by the model; until it is,
// the row says nothing of where the entry is and offers no Put Back.

#include "LanternwickKit/Disk/RecentlyCleaned.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct RecentlyCleanedRowLook {
  std::string title;
  std::string subtitle;
  std::optional<std::string> toolID;
  bool weeklyChip = false;
  std::string stateText;
  std::string details;  // "2 days ago · 1.2 GB · In the Trash"
  bool showsPutBack = false;
  bool putBackEnabled = false;
  bool showsSpinner = false;
  std::string accessibleLabel;
};

// A worktree put back names the repository it was a worktree of, when known.
std::string recentlyCleanedStateText(RecentlyCleaned::State state, DiskCategory category,
                                     const std::optional<std::string>& repository = std::nullopt);

// `working` is this entry's put back running; `cleaning` any cleanup.
RecentlyCleanedRowLook presentRecentlyCleanedRow(const RecentlyCleaned::Entry& entry,
                                                 std::optional<RecentlyCleaned::State> state, Date now, bool working,
                                                 bool cleaning, std::string_view localeID = {});

}  // namespace lanternwick
