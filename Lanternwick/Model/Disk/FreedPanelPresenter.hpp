#pragma once

// The "Freed so far" panel: the total of every recorded cleanup, and a bar
// for each of the last twelve calendar weeks under their start dates.

#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/WeekCalendar.hpp"

#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

namespace lanternwick {

struct FreedBar {
  std::int64_t bytes = 0;
  // A week that freed nothing is a flat 3-pixel stub that doesn't rise.
  bool stub = true;
  double height = 3;  // pixels: 100 for the peak week, at least 4 otherwise
  double delay = 0;   // seconds before it rises: 0.04 per week before it
  bool operator==(const FreedBar&) const = default;
};

struct FreedDateLabel {
  std::string text;
  bool spaceAfter = true;  // a flexible space follows, unless it is the last week's
  bool operator==(const FreedDateLabel&) const = default;
};

struct FreedPanelLook {
  SizeParts total;
  std::int64_t peak = 1;
  std::vector<FreedBar> bars;  // oldest first
  // The start dates of weeks 0, 4 and 8, then "This week".
  std::vector<FreedDateLabel> dateRow;
  std::string accessibleLabel;
};

inline constexpr int freedWeekCount = 12;
inline constexpr double freedPeakHeight = 100;

FreedPanelLook presentFreedPanel(const FreedSpaceHistory& history, Date now, const WeekCalendar& calendar,
                                 const QLocale& locale);
// The same from the weeks already worked out (the calendar may give fewer
// than twelve, or none) and the history's total.
FreedPanelLook presentFreedPanel(const std::vector<FreedSpaceHistory::Week>& weeks, std::int64_t total,
                                 const QLocale& locale);

}  // namespace lanternwick
