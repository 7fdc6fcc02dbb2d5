/*
 * Turns the saved versions and the current filter into everything the History list draws. One pass
 * splits the versions by whether they are first copies, a second counts tools for the pills, and a
 * third applies search and tool and groups what is left by day. The counts are taken before search
 * and tool apply, so the pills hold still while the user types or picks one.
 */
#include "Lanternwick/Model/Config/HistoryScreenPresenter.hpp"

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "RuleEngine/Text/DateText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace lanternwick {

HistoryScreenLook presentHistoryScreen(const std::vector<ConfigHistory::Version>& versions, const HistoryFilter& filter,
                                       Date now, const DayCalendar& calendar,
                                       const std::function<std::string(std::string_view)>& toolName,
                                       std::string_view locale) {
  HistoryScreenLook look;
  std::set<std::string> paths;
  std::vector<ConfigHistory::Version> base;
  for (const ConfigHistory::Version& version : versions) {
    // Counted ahead of the filter, so a file whose only version is a hidden first copy is still
    // watched.
    paths.insert(version.path);
    const bool firstSaved = version.reason == firstSavedReason;
    if (!firstSaved) look.stripVersions.push_back(version);
    if (!firstSaved || filter.showFirstSaved) base.push_back(version);
  }
  look.filesWatched = static_cast<int>(paths.size());
  look.filesWatchedText = std::to_string(look.filesWatched);
  look.baseCount = static_cast<int>(base.size());

  // Versions whose path matches no tool rule are left out here but stay in `baseCount`, so the
  // pills may add up to less than "All".
  std::map<std::string, int> counts;
  for (const ConfigHistory::Version& version : base)
    if (auto tool = toolForConfigPath(version.path)) ++counts[*tool];
  for (const auto& [id, count] : counts) look.tools.push_back({id, toolName(id), count});
  // By display name; equal names by id, so the order never wavers.
  std::ranges::sort(look.tools, [](const HistoryToolEntry& a, const HistoryToolEntry& b) {
    return a.name != b.name ? a.name < b.name : a.id < b.id;
  });

  const std::string zone = calendar.zoneID();
  const DayCalendar::Day today = calendar.day(now);
  // One second before midnight is yesterday however long that day was; taking off 24 hours could
  // miss it around a clock change.
  const DayCalendar::Day yesterday = calendar.day(today.start - std::chrono::seconds(1));
  for (const ConfigHistory::Version& version : base) {
    if (!filter.search.empty() && !findIgnoringCase(version.path, filter.search)) continue;
    // A path with no tool compares unequal to any chosen tool, so it drops out once a pill is
    // picked.
    if (filter.tool && toolForConfigPath(version.path) != filter.tool) continue;
    const DayCalendar::Day day = calendar.day(version.date);
    auto section = std::ranges::find(look.days, day.start, &HistoryDaySection::dayStart);
    if (section == look.days.end()) {
      HistoryDaySection made;
      made.dayStart = day.start;
      const std::string date = dateText(day.start, DateTextStyle::weekdayMonthDay, locale, zone);
      if (day.start == today.start || day.start == yesterday.start) {
        made.title = day.start == today.start ? "Today" : "Yesterday";
        made.fullDate = date;
      } else {
        made.title = date;
      }
      look.days.push_back(std::move(made));
      // Appending may move the sections in memory, so the iterator is taken again before it is
      // used.
      section = look.days.end() - 1;
    }
    section->versions.push_back(version);
  }
  // Orders the days only; within a day the versions keep the order they came in.
  std::ranges::stable_sort(look.days, std::greater<>{}, &HistoryDaySection::dayStart);
  // `versions.back()` is sound because a section gets its first version in the same turn that
  // creates it.
  if (!look.days.empty()) look.lastVersionID = look.days.back().versions.back().id;
  return look;
}

}  // namespace lanternwick
