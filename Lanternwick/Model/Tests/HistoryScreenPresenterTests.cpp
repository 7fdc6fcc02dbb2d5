/*
 * Checks how a list of saved versions becomes the history screen: filtered, counted per tool and
 * grouped into days. The helpers build versions, name tools and flatten the days back into ids, so
 * a case can state what is shown as one list. Both tests pass the current time and the time zone
 * in, which keeps "Today" and "Yesterday" independent of the clock and the machine.
 */
#include "Lanternwick/Model/Config/HistoryScreenPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// The hash stays empty as nothing here compares contents. The default reason "Changed" matters: it
// keeps a version from being filtered out as a first copy.
ConfigHistory::Version version(std::string id, std::string path, Date date, std::string reason = "Changed") {
  return {std::move(id), std::move(path), date, "", std::move(reason), {}, 1};
}

std::string name(std::string_view id) {
  if (id == "claude-code") return "Claude Code";
  if (id == "codex") return "Codex";
  if (id == "cursor") return "Cursor";
  return std::string(id);
}

// Keeps the order of the screen, day by day and then version by version, so a comparison checks
// the sorting as well as the filter.
std::vector<std::string> ids(const HistoryScreenLook& look) {
  std::vector<std::string> out;
  for (const auto& day : look.days)
    for (const auto& shown : day.versions) out.push_back(shown.id);
  return out;
}

const Date noon = std::chrono::sys_days{std::chrono::June / 9 / 2025} + hours(12);

TEST(HistoryScreenPresenterTests, FiltersPillsAndCounts) {
  // Newest first. a and d are the same file, which makes three files from four versions, and c
  // belongs to no tool. d is both a first copy and 30 hours old.
  const std::vector<ConfigHistory::Version> versions = {
      version("a", "/home/u/.claude/settings.json", noon, "After Claude Code updated to 2.1.0"),
      version("b", "/home/u/.codex/config.toml", noon - minutes(5)),
      version("c", "/home/u/notes/settings.json", noon - minutes(10)),
      version("d", "/home/u/.claude/settings.json", noon - hours(30), "First saved"),
  };
  const DayCalendar utc("UTC");
  struct Case {
    std::string name;
    HistoryFilter filter;
    std::vector<std::string> shown;
    int base;
    std::vector<HistoryToolEntry> tools;
  };
  // The counts add up to 2 while the base is 3, because c has no tool and so appears under no
  // pill.
  const std::vector<HistoryToolEntry> twoTools = {{"claude-code", "Claude Code", 1}, {"codex", "Codex", 1}};
  // The base and the pill counts follow the first-copies switch but not the search or the chosen
  // tool: "SETTINGS" hides b, yet Codex still counts 1. The search reads the full path, so the ~
  // of the shortened form finds nothing, and a lone space is searched for as typed.
  const Case cases[] = {
      {"first copies left out", {}, {"a", "b", "c"}, 3, twoTools},
      {"first copies in",
       {true, "", std::nullopt},
       {"a", "b", "c", "d"},
       4,
       {{"claude-code", "Claude Code", 2}, {"codex", "Codex", 1}}},
      {"the search matches the full path, any case", {false, "SETTINGS", std::nullopt}, {"a", "c"}, 3, twoTools},
      {"~ matches nothing", {false, "~", std::nullopt}, {}, 3, twoTools},
      {"a space is a search", {false, " ", std::nullopt}, {}, 3, twoTools},
      {"a path without a tool shows under All only", {false, "", "codex"}, {"b"}, 3, twoTools},
      {"a chosen tool with nothing left", {false, "", "cursor"}, {}, 3, twoTools},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryScreenLook look = presentHistoryScreen(versions, c.filter, noon, utc, name, "en_US");
    EXPECT_EQ(ids(look), c.shown);
    EXPECT_EQ(look.baseCount, c.base);
    EXPECT_EQ(look.tools, c.tools);
    EXPECT_EQ(look.filesWatched, 3);
    EXPECT_EQ(look.filesWatchedText, "3");
    // d stays out of the strip even in the case that shows first copies in the list.
    EXPECT_EQ(look.stripVersions.size(), 3u);
    // The id of the last version shown, or none when the filter leaves nothing.
    EXPECT_EQ(look.lastVersionID, c.shown.empty() ? std::nullopt : std::optional(c.shown.back()));
  }
  EXPECT_EQ(presentHistoryScreen({}, {}, noon, utc, name, "en_US").filesWatchedText, "0") << "no history yet";
}

TEST(HistoryScreenPresenterTests, DaysAroundLocalMidnight) {
  const DayCalendar newYork("America/New_York");
  // 23:59 and 00:01 New York time (UTC-4 in June).
  const Date beforeMidnight = std::chrono::sys_days{std::chrono::June / 9 / 2025} + hours(27) + minutes(59);
  const Date afterMidnight = beforeMidnight + minutes(2);
  const std::vector<ConfigHistory::Version> versions = {version("new", "/h/.codex/config.toml", afterMidnight),
                                                        version("old", "/h/.codex/config.toml", beforeMidnight)};
  struct Case {
    std::string name;
    Date now;
    std::vector<std::pair<std::string, std::optional<std::string>>> titles;
  };
  // Ten hours on it is 10:01 on June 10, and 34 hours on it is 10:01 on June 11. "Today" and
  // "Yesterday" carry the full date beside them. An older day has the date as its title, so it has
  // no second text.
  const Case cases[] = {
      {"later on the second day",
       afterMidnight + hours(10),
       {{"Today", "Tuesday, June 10"}, {"Yesterday", "Monday, June 9"}}},
      {"a day later", afterMidnight + hours(34), {{"Yesterday", "Tuesday, June 10"}, {"Monday, June 9", std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryScreenLook look = presentHistoryScreen(versions, {}, c.now, newYork, name, "en_US");
    ASSERT_EQ(look.days.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
      EXPECT_EQ(look.days[index].title, c.titles[index].first);
      EXPECT_EQ(look.days[index].fullDate, c.titles[index].second);
    }
    EXPECT_EQ(look.lastVersionID, "old");
  }
}

}  // namespace
}  // namespace lanternwick
