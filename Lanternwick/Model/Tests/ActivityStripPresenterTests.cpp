/*
 * Checks presentActivityStrip, which turns saved versions, a moment, a calendar and a locale into
 * a strip of 35 day bars, oldest first and ending with the current day. The first test runs a
 * table of version lists in UTC and compares the total, the texts and the last bar. The second
 * uses New York time, where a clock change falls inside the window. The moment is passed in, so
 * nothing here depends on the real date.
 */
#include "Lanternwick/Model/Config/ActivityStripPresenter.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

using Fill = ActivityBarLook::Fill;

// 2025-06-09 15:41 UTC.
const Date now =
    std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
const Date today = std::chrono::sys_days{std::chrono::June / 9 / 2025};

// The id is the date's tick count, so versions made with the same date share an id, and the
// presenter still has to count each of them.
ConfigHistory::Version version(Date date, std::string reason = "Changed") {
  ConfigHistory::Version made;
  made.id = std::to_string(date.time_since_epoch().count());
  made.path = "/h/.claude/settings.json";
  made.date = date;
  made.reason = std::move(reason);
  return made;
}

TEST(ActivityStripPresenterTests, BarsCountTheDaysOfTheWindow) {
  const DayCalendar utc("UTC");
  // 35 bars counting today reach back 34 days: June 9 less 34 days is May 6, the firstDay expected
  // below.
  const Date oldest = today - std::chrono::days(34);
  struct Case {
    std::string name;
    std::vector<ConfigHistory::Version> versions;
    int total;
    std::string countText;
    Fill lastFill;
    bool lastGlows;
    std::string lastToolTip;
  };
  // The total and the bars can differ: the version two days ahead is in the total of 1, yet the
  // last bar still says 0 changes.
  const Case cases[] = {
      {"none", {}, 0, "0 saved versions", Fill::line, false, "Jun 9, 2025: 0 changes"},
      {"one today",
       {version(today + std::chrono::hours(1))},
       1,
       "1 saved version",
       Fill::blueFaint,
       false,
       "Jun 9, 2025: 1 change"},
      {"three today", std::vector<ConfigHistory::Version>(3, version(today)), 3, "3 saved versions", Fill::blueHalf,
       false, "Jun 9, 2025: 3 changes"},
      {"four in a day", std::vector<ConfigHistory::Version>(4, version(today)), 4, "4 saved versions", Fill::blue, true,
       "Jun 9, 2025: 4 changes"},
      {"two with one after an update",
       {version(today), version(today, "After Codex updated to 0.31.0")},
       2,
       "2 saved versions",
       Fill::accent,
       true,
       "Jun 9, 2025: 2 changes"},
      {"the oldest day's start counts, a second before doesn't",
       {version(oldest), version(oldest - std::chrono::seconds(1))},
       1,
       "1 saved version",
       Fill::line,
       false,
       "Jun 9, 2025: 0 changes"},
      {"a future one counts without a bar",
       {version(now + std::chrono::days(2))},
       1,
       "1 saved version",
       Fill::line,
       false,
       "Jun 9, 2025: 0 changes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ActivityStripLook look = presentActivityStrip(c.versions, now, utc, "en_US");
    ASSERT_EQ(look.bars.size(), 35u);
    EXPECT_EQ(look.total, c.total);
    EXPECT_EQ(look.countText, c.countText);
    EXPECT_EQ(look.spokenLabel, (c.total == 1 ? std::string("1 change") : std::to_string(c.total) + " changes") +
                                    " in the last five weeks");
    EXPECT_EQ(look.bars.back().fill, c.lastFill);
    EXPECT_EQ(look.bars.back().glows, c.lastGlows);
    EXPECT_EQ(look.bars.back().toolTip, c.lastToolTip);
    EXPECT_EQ(look.bars.front().dayStart, oldest);
    EXPECT_EQ(look.firstDay, "May 6");
  }
  // A version at the very first instant of the window must land in the oldest bar, not just in the
  // total.
  const ActivityStripLook edge = presentActivityStrip({version(oldest)}, now, utc, "en_US");
  EXPECT_EQ(edge.bars.front().count, 1);
  EXPECT_EQ(edge.bars.front().fill, Fill::blueFaint);
}

TEST(ActivityStripPresenterTests, DaysAreCalendarDaysAcrossADaylightSavingChange) {
  // New York moved its clocks on 2025-03-09 and 2025-11-02; 35 days back
  // from 2025-03-20 cross the first.
  const DayCalendar newYork("America/New_York");
  // 16:00 UTC is noon in New York, so the date is March 20 in both zones.
  const Date march20 = std::chrono::sys_days{std::chrono::March / 20 / 2025} + std::chrono::hours(16);
  const ActivityStripLook look = presentActivityStrip({}, march20, newYork, "en_US");
  ASSERT_EQ(look.bars.size(), 35u);
  EXPECT_EQ(look.firstDay, "Feb 14");
  EXPECT_EQ(look.bars.back().toolTip, "Mar 20, 2025: 0 changes");
  for (std::size_t index = 1; index < look.bars.size(); ++index) {
    const auto hours =
        std::chrono::duration_cast<std::chrono::hours>(look.bars[index].dayStart - look.bars[index - 1].dayStart)
            .count();
    // March 9 lasts 23 hours there, so one step is 23 and the others 24. Fixed 24 hour steps back
    // from March 20 would begin at 23:00 on Feb 13, which the check of firstDay catches.
    EXPECT_TRUE(hours == 24 || hours == 23) << index;
  }
}

}  // namespace
}  // namespace lanternwick
