/*
 * Table-driven tests that pin the short texts made for durations, ages and counts, with the values
 * at which a unit changes. The number cases check the whole text and its two halves, figure and
 * unit, from the same value and locale.
 */
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace lanternwick {
namespace {

TEST(CompactText, DurationsAndAges) {
  using std::chrono::seconds;
  // A fixed moment, 20000 whole days after the epoch, keeps the results free of the clock.
  const Date start{std::chrono::hours(24 * 20000)};
  struct Case {
    std::int64_t seconds;
    const char* duration;
    const char* ago;
  };
  // An age keeps only the largest unit: 3660 seconds last "1h 1m" but are "1h ago". Minutes are
  // not shown beside days, so two days and 59 minutes read "2d", and an end before the start reads
  // as zero.
  const Case cases[] = {
      {0, "0s", "0s ago"},           {59, "59s", "59s ago"},
      {60, "1m", "1m ago"},          {90, "1m", "1m ago"},
      {3599, "59m", "59m ago"},      {3600, "1h", "1h ago"},
      {3660, "1h 1m", "1h ago"},     {7199, "1h 59m", "1h ago"},
      {86399, "23h 59m", "23h ago"}, {86400, "1d", "1d ago"},
      {90000, "1d 1h", "1d ago"},    {172799, "1d 23h", "1d ago"},
      {-5, "0s", "0s ago"},          {2 * 86400 + 59 * 60, "2d", "2d ago"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(compactDuration(start, start + seconds(c.seconds)), c.duration);
    EXPECT_EQ(compactAgo(start, start + seconds(c.seconds)), c.ago);
  }
  // Parts of a second are cut, not rounded.
  EXPECT_EQ(compactDuration(start, start + std::chrono::milliseconds(59999)), "59s");
}

TEST(CompactText, NumbersInTheLocaleAndTheirReadoutSplit) {
  struct Case {
    const char* locale;
    std::int64_t value;
    const char* text;
    const char* figure;
    const char* unit;
  };
  const Case cases[] = {
      {"en_US", 0, "0", "0", ""},          {"en_US", 999, "999", "999", ""},
      {"en_US", 1234, "1.2K", "1.2", "K"}, {"en_US", 1500000, "1.5M", "1.5", "M"},
      {"en_US", 3000000, "3M", "3", "M"},  {"en_US", 15340, "15.3K", "15.3", "K"},
      {"de_DE", 999, "999", "999", ""},    {"de_DE", 0, "0", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
    EXPECT_EQ(compactNumberText(c.value, c.locale), c.text);
    EXPECT_EQ(readoutNumber(c.value, c.locale), c.figure);
    EXPECT_EQ(readoutUnit(c.value, c.locale), c.unit);
  }
  // Another locale's own notation.
  EXPECT_NE(compactNumberText(1500000, "de_DE"), "1.5M");
  // The German text itself depends on locale data, so only the split is checked: joined, the
  // halves must lose nothing.
  EXPECT_EQ(readoutNumber(1500000, "de_DE") + readoutUnit(1500000, "de_DE"), compactNumberText(1500000, "de_DE"));
}

}  // namespace
}  // namespace lanternwick
