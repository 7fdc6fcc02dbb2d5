#pragma once

// What the History screen lists: the saved versions the switch, the path
// search and the tool pill let through, grouped by calendar day newest first
// and titled "Today", "Yesterday" or by date; the tool pills and their
// counts; the strip's versions and the number of files watched.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct HistoryFilter {
  bool showFirstSaved = false;
  std::string search;               // used as typed, not trimmed
  std::optional<std::string> tool;  // none: every tool
};

struct HistoryToolEntry {
  std::string id;
  std::string name;
  int count = 0;

  bool operator==(const HistoryToolEntry&) const = default;
};

struct HistoryDaySection {
  Date dayStart{};
  std::string title;                             // "Today", "Yesterday", "Monday, June 9"
  std::optional<std::string> fullDate;           // beside "Today" and "Yesterday"
  std::vector<ConfigHistory::Version> versions;  // newest first
};

struct HistoryScreenLook {
  int baseCount = 0;  // the "All" pill
  std::vector<HistoryToolEntry> tools;
  std::vector<HistoryDaySection> days;       // empty: the empty state
  std::optional<std::string> lastVersionID;  // the one row drawn as the timeline's end
  int filesWatched = 0;
  std::string filesWatchedText;                       // the header's figure: "3"
  std::vector<ConfigHistory::Version> stripVersions;  // every one but first copies
};

// `versions` newest first, as the model holds them; `toolName` the model's
// display name of a tool id; the days are `calendar`'s; `locale` empty for
// the user's.
HistoryScreenLook presentHistoryScreen(const std::vector<ConfigHistory::Version>& versions, const HistoryFilter& filter,
                                       Date now, const DayCalendar& calendar,
                                       const std::function<std::string(std::string_view)>& toolName,
                                       std::string_view locale = {});

}  // namespace lanternwick
