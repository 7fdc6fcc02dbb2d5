#pragma once

// What the History screen's activity strip shows: 35 calendar days ending
// today, each a bar whose colour says how many versions were saved that day
// and whether one followed an agent tool update, with the window's total.
// Days are the calendar's, so a daylight-saving change never shifts a bar.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <string>
#include <vector>

namespace lanternwick {

struct ActivityBarLook {
  // The bar's fill: Studio.line, Studio.blue at 0.3, 0.55 or 1, Studio.accent.
  enum class Fill { line, blueFaint, blueHalf, blue, accent };
  Date dayStart{};
  int count = 0;
  Fill fill = Fill::line;
  bool glows = false;   // a shadow of the fill at 0.6
  std::string toolTip;  // "Jun 9, 2025: 1 change"

  bool operator==(const ActivityBarLook&) const = default;
};

struct ActivityStripLook {
  std::vector<ActivityBarLook> bars;  // oldest first, today last
  int total = 0;
  std::string countText;    // "1 saved version", "0 saved versions"
  std::string spokenLabel;  // "1 changes in the last five weeks"
  std::string firstDay;     // "May 6"
};

inline constexpr int activityDays = 35;

// `versions` are those the screen shows as activity (never first copies);
// `locale` empty for the user's. The days are `calendar`'s.
ActivityStripLook presentActivityStrip(const std::vector<ConfigHistory::Version>& versions, Date now,
                                       const DayCalendar& calendar, std::string_view locale = {});

}  // namespace lanternwick
