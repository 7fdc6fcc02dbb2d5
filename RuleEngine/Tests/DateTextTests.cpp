/*
 * Renders one fixed instant through `dateText` in several styles and zones and compares the text
 * exactly, so even a different kind of space before "PM" fails.
 */
#include "RuleEngine/Text/DateText.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

TEST(DateTextTests, StylesInEnglishWithPlainSpaces) {
  // 2025-06-09 15:41 UTC, a Monday.
  const Date date =
      std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
  struct Case {
    DateTextStyle style;
    std::string zone;
    std::string text;
  };
  // The zone can change the day too: Kiritimati is 14 hours ahead of UTC, so 15:41 on Monday is
  // 05:41 on Tuesday there.
  const Case cases[] = {
      {DateTextStyle::shortTime, "UTC", "3:41 PM"},
      {DateTextStyle::abbreviatedDate, "UTC", "Jun 9, 2025"},
      {DateTextStyle::dateAndTime, "UTC", "Jun 9, 2025 at 3:41 PM"},
      {DateTextStyle::monthDay, "UTC", "Jun 9"},
      {DateTextStyle::weekdayMonthDay, "UTC", "Monday, June 9"},
      {DateTextStyle::shortTime, "America/New_York", "11:41 AM"},
      {DateTextStyle::weekdayMonthDay, "Pacific/Kiritimati", "Tuesday, June 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dateText(date, c.style, "en_US", c.zone), c.text);
  }
}

}  // namespace
}  // namespace lanternwick
