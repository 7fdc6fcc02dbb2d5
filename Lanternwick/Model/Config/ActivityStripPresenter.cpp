/*
 * Sorts saved versions into calendar-day bars and words the texts around them. The list of days is
 * built first, backwards from today, then turned round so the bars run oldest to newest; its first
 * day then sets the window's start, from which the total and the first label are taken. It reads
 * no clock and keeps no state, so equal inputs and calendar days give equal strips.
 */
#include "Lanternwick/Model/Config/ActivityStripPresenter.hpp"

#include "RuleEngine/Text/DateText.hpp"

#include <algorithm>
#include <chrono>

namespace lanternwick {

ActivityStripLook presentActivityStrip(const std::vector<ConfigHistory::Version>& versions, Date now,
                                       const DayCalendar& calendar, std::string_view locale) {
  ActivityStripLook look;
  // Back from today one calendar day at a time: a day of 23 or 25 hours
  // still makes one bar.
  std::vector<DayCalendar::Day> days{calendar.day(now)};
  // The last element is the earliest day so far, and one second before its start lies in the day
  // before it.
  while (static_cast<int>(days.size()) < activityDays)
    days.push_back(calendar.day(days.back().start - std::chrono::seconds(1)));
  std::reverse(days.begin(), days.end());

  const Date windowStart = days.front().start;
  const std::string zone = calendar.zoneID();
  for (const DayCalendar::Day& day : days) {
    ActivityBarLook bar;
    bar.dayStart = day.start;
    bool afterUpdate = false;
    for (const ConfigHistory::Version& version : versions) {
      // The day's end is exclusive: a version saved exactly at midnight belongs to the day that
      // begins then, so none counts twice.
      if (version.date < day.start || version.date >= day.end) continue;
      ++bar.count;
      if (version.reason.starts_with("After")) afterUpdate = true;
    }
    using Fill = ActivityBarLook::Fill;
    // The first match wins: 1 or 5 versions with one "After" reason give accent, while without it
    // 1 is blueFaint, 3 is blueHalf and 4 is blue.
    bar.fill = bar.count == 0   ? Fill::line
               : afterUpdate    ? Fill::accent
               : bar.count == 1 ? Fill::blueFaint
               : bar.count <= 3 ? Fill::blueHalf
                                : Fill::blue;
    bar.glows = bar.count > 0 && (bar.count > 3 || afterUpdate);
    bar.toolTip = dateText(day.start, DateTextStyle::abbreviatedDate, locale, zone) + ": " +
                  (bar.count == 1 ? std::string("1 change") : std::to_string(bar.count) + " changes");
    look.bars.push_back(std::move(bar));
  }
  // A version dated after today (a clock moved back) counts without a bar.
  look.total = static_cast<int>(std::ranges::count_if(
      versions, [&](const ConfigHistory::Version& version) { return version.date >= windowStart; }));
  look.countText = look.total == 1 ? "1 saved version" : std::to_string(look.total) + " saved versions";
  // "Five weeks" is fixed text for the 35 of `activityDays`; changing that number means changing
  // these words too.
  look.spokenLabel =
      (look.total == 1 ? std::string("1 change") : std::to_string(look.total) + " changes") + " in the last five weeks";
  look.firstDay = dateText(windowStart, DateTextStyle::monthDay, locale, zone);
  return look;
}

}  // namespace lanternwick
