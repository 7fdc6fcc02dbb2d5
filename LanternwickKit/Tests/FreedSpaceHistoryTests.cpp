/*
 * Keeps a record of the bytes that cleanups freed, and checks what is stored, how it is added up
 * by week and when the next automatic cleanup is due. Amounts enter through record, which also
 * moves the date of the last automatic cleanup; the weekly sums and the due check read that state,
 * and save and load carry it through a JSON file. Dates are fixed instants in UTC, so the results
 * don't depend on the machine's clock or time zone. The last test covers the free space of a disk
 * and the limit for a warning.
 */
#include "LanternwickKit/Disk/FreeSpace.hpp"
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/WeekCalendar.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace lanternwick {
namespace {

using namespace std::chrono_literals;

Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // The C structure counts years from 1900 and months from 0. timegm reads the fields as UTC,
  // where mktime would use the local zone.
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return std::chrono::system_clock::from_time_t(::timegm(&fields));
}

TEST(FreedSpaceHistoryTests, RecordKeepsTheNewestThousandAndOnlyAutomaticCleanupsMoveTheLastOne) {
  FreedSpaceHistory history;
  const Date start = utc(2026, 1, 1);
  // Nothing freed leaves no trace: zero and negative amounts add no entry, and the automatic one
  // doesn't set the last cleanup either.
  history.record(0, true, start);
  history.record(-5, false, start);
  EXPECT_EQ(history, FreedSpaceHistory{});

  // The 1001st entry pushes out the one at second 0, so the list begins at second 1. The total
  // covers the entries kept, hence 1000 and not 1001.
  for (int index = 0; index < 1001; ++index) history.record(1, false, start + std::chrono::seconds(index));
  ASSERT_EQ(history.entries.size(), 1000u);
  EXPECT_EQ(history.entries.front().date, start + 1s);
  EXPECT_EQ(history.total(), 1000);
  EXPECT_FALSE(history.lastAutomaticCleanup);

  history.record(1, true, start + 2000s);
  EXPECT_EQ(history.lastAutomaticCleanup, start + 2000s);
  // Neither an automatic cleanup that freed nothing nor a later one by hand moves the date.
  history.record(0, true, start + 3000s);
  history.record(7, false, start + 4000s);
  EXPECT_EQ(history.lastAutomaticCleanup, start + 2000s);
}

TEST(FreedSpaceHistoryTests, AutomaticCleanupIsDueAfterAFullWeek) {
  FreedSpaceHistory history;
  const Date last = utc(2026, 3, 1, 9);
  // Without an earlier automatic cleanup one is due at once.
  EXPECT_TRUE(history.isAutomaticCleanupDue(last));
  history.record(10, true, last);
  struct Case {
    std::chrono::seconds after;
    bool due;
  };
  // The limit itself counts: one minute short of seven days isn't due, exactly seven days is.
  for (const Case& c :
       {Case{0s, false}, Case{6 * 86400s + 23h + 59min, false}, Case{7 * 86400s, true}, Case{30 * 86400s, true}}) {
    SCOPED_TRACE(c.after.count());
    EXPECT_EQ(history.isAutomaticCleanupDue(last + c.after), c.due);
  }
}

TEST(FreedSpaceHistoryTests, WeeksBeginOnTheLocalesFirstWeekday) {
  const Date wednesday = utc(2026, 12, 16, 12);
  struct Case {
    std::string locale;
    Date start;
  };
  // For the same Wednesday the week begins on Sunday the 13th in en_US and on Monday the 14th in
  // de_DE.
  for (const Case& c : {Case{"en_US", utc(2026, 12, 13)}, Case{"de_DE", utc(2026, 12, 14)}}) {
    SCOPED_TRACE(c.locale);
    WeekCalendar calendar(c.locale, "UTC");
    FreedSpaceHistory history;
    history.record(5, false, c.start);                 // the first instant of this week
    history.record(7, false, c.start - 1s);            // the last one of the week before
    history.record(11, false, c.start - 5 * 604800s);  // older than the weeks asked for
    // An empty history still gives all the weeks asked for, oldest first, with the current one
    // last and zero bytes in each. Fixed steps of 604800 seconds are right here because UTC has no
    // clock changes.
    auto weeks = FreedSpaceHistory{}.weeks(12, wednesday, calendar);
    ASSERT_EQ(weeks.size(), 12u);
    EXPECT_EQ(weeks.back().start, c.start);
    EXPECT_EQ(weeks.front().start, c.start - 11 * 604800s);
    for (const auto& week : weeks) EXPECT_EQ(week.bytes, 0);

    // The 11 bytes lie five weeks back and fall outside the three weeks, so the oldest shows 0,
    // while the total still has 5 + 7 + 11 = 23.
    weeks = history.weeks(3, wednesday, calendar);
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(weeks[2], (FreedSpaceHistory::Week{c.start, 5}));
    EXPECT_EQ(weeks[1], (FreedSpaceHistory::Week{c.start - 604800s, 7}));
    EXPECT_EQ(weeks[0].bytes, 0);
    EXPECT_EQ(history.total(), 23);
    EXPECT_TRUE(history.weeks(0, wednesday, calendar).empty());
  }
}

TEST(FreedSpaceHistoryTests, AWeekAcrossTheClockChangeIsACalendarWeek) {
  // New York moved its clocks forward on Sunday 8 March 2026 at 02:00.
  WeekCalendar calendar("en_US", "America/New_York");
  const Date weekStart = utc(2026, 3, 8, 5);   // 00:00 EST
  // A week taken as 168 hours would end at 05:00 UTC, an hour late, and would count the 2 bytes
  // recorded at this instant in the week before.
  const Date nextStart = utc(2026, 3, 15, 4);  // 00:00 EDT, 167 hours later
  FreedSpaceHistory history;
  history.record(1, false, nextStart - 1s);
  history.record(2, false, nextStart);
  auto weeks = history.weeks(2, utc(2026, 3, 16, 16), calendar);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[0], (FreedSpaceHistory::Week{weekStart, 1}));
  EXPECT_EQ(weeks[1], (FreedSpaceHistory::Week{nextStart, 2}));
}

TEST(FreedSpaceHistoryTests, TheFileRoundTripsAndDamageReadsAsEmpty) {
  TemporaryHome home;
  const std::string file = home / "state/freed-space.json";
  FreedSpaceHistory history;
  history.record(1500, true, dateFromReferenceSeconds(800000000));
  history.record(20, false, dateFromReferenceSeconds(800000100.5));
  history.save(file);
  // The text is compared exactly: keys in alphabetical order, whole seconds without a fraction,
  // and the half second kept.
  EXPECT_EQ(readFile(file).value_or(""),
            R"({"entries":[{"automatic":true,"bytes":1500,"date":800000000},{"automatic":false,"bytes":20,)"
            R"("date":800000100.5}],"lastAutomaticCleanup":800000000})");
  // Only the owner may read or write the file.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(FreedSpaceHistory::load(file), history);

  struct Case {
    std::string name;
    std::string contents;
    std::size_t entries;
  };
  // Damage is not repaired piece by piece: without entries the date of the last cleanup is dropped
  // too, and one wrong type empties the history. A missing date alone is valid and keeps the
  // entry.
  const std::vector<Case> cases = {
      {"no entries key", R"({"lastAutomaticCleanup":5})", 0},
      {"a wrong type", R"({"entries":[{"automatic":"yes","bytes":1,"date":0}]})", 0},
      {"not JSON", "{", 0},
      {"no last automatic cleanup", R"({"entries":[{"automatic":false,"bytes":3,"date":1}]})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestFile(file, c.contents);
    auto loaded = FreedSpaceHistory::load(file);
    EXPECT_EQ(loaded.entries.size(), c.entries);
    EXPECT_FALSE(loaded.lastAutomaticCleanup);
  }
  EXPECT_EQ(FreedSpaceHistory::load(home / "missing.json"), FreedSpaceHistory{});
}

TEST(FreeSpaceTests, FreeBytesAndTheLowSpaceRule) {
  TemporaryFolder folder;
  auto free = FreeSpace::available(folder.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0);
  EXPECT_FALSE(FreeSpace::available(folder / "missing/deeper"));

  struct Case {
    std::optional<int64_t> freeBytes;
    int64_t warningGB;
    bool low;
  };
  // A gigabyte is 1,000,000,000 bytes here, and space is low only below the limit: exactly 10 GB
  // isn't, one byte less is. Unknown free space never warns, nor does a limit of 0.
  for (const Case& c : {Case{std::nullopt, 10, false}, Case{1, 0, false}, Case{10'000'000'000, 10, false},
                        Case{9'999'999'999, 10, true}, Case{0, 1, true}}) {
    // Here -1 marks unknown free space in the trace.
    SCOPED_TRACE(c.freeBytes.value_or(-1));
    EXPECT_EQ(FreeSpace::isLow(c.freeBytes, c.warningGB), c.low);
  }
}

}  // namespace
}  // namespace lanternwick
