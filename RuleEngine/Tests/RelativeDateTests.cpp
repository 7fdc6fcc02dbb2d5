/*
 * Pins the wording of relative dates by passing in both the date and a fixed now, so the clock has
 * no part in the result.
 */
#include "RuleEngine/Text/RelativeDate.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

TEST(RelativeDateTests, NamesTheDistanceInWholeUnits) {
  using namespace std::chrono;
  const Date now = sys_days{June / 9 / 2025} + hours(15);
  struct Case {
    std::string name;
    Date date;
    std::string locale;
    std::string expected;
  };
  // Units are cut, not rounded: 3 * 24 + 20 is 92 hours, and 92 / 24 gives 3 days where rounding
  // would give 4. In the same way 49 hours ahead is 2 days and 61 seconds is 1 minute.
  const Case cases[] = {
      {"a day back has a word", now - hours(24), "en_US", "yesterday"},
      {"hours", now - hours(2) - minutes(10), "en_US", "2 hours ago"},
      {"days, cut toward zero", now - hours(3 * 24 + 20), "en_US", "3 days ago"},
      {"a date in the future", now + hours(49), "en_US", "in 2 days"},
      {"a minute", now - seconds(61), "en_US", "1 minute ago"},
      {"months", now - days(65), "en_US", "2 months ago"},
      {"another language", now - hours(24), "de_DE", "gestern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relativeDateText(c.date, now, c.locale), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
