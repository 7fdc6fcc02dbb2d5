/*
 * Feeds a table of patterns and texts to `DateParser` and compares each outcome as Unix seconds,
 * with an empty optional for a refused text. Each row makes its own parser, so rows share no state
 * and can be added or reordered.
 */
#include "RuleEngine/Text/DateParser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace lanternwick {
namespace {

std::optional<int64_t> unixSeconds(const std::optional<std::chrono::system_clock::time_point>& date) {
  if (!date) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
}

TEST(DateParserTests, ReadsOnlyTextsThatFitThePatternWhole) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    std::optional<int64_t> expected;
  };
  // The offset has to be subtracted to reach UTC: 14:05:09 +0100 is 13:05:09 UTC, and 05:30 -0500
  // is the same instant as 10:30 +0000.
  const std::string tool = "yyyy-MM-dd HH:mm:ss Z";
  const Case cases[] = {
      {"universal time", tool, "2024-01-15 10:30:00 +0000", 1705314600},
      {"an offset east", tool, "2025-03-01 14:05:09 +0100", 1740834309},
      {"an offset west", tool, "2024-01-15 05:30:00 -0500", 1705314600},
      {"no such day: not lenient", tool, "2024-02-30 10:30:00 +0000", std::nullopt},
      {"no such hour", tool, "2024-01-15 25:30:00 +0000", std::nullopt},
      {"text after the date", tool, "2024-01-15 10:30:00 +0000 UTC", std::nullopt},
      {"another shape", tool, "2024-01-15T10:30:00Z", std::nullopt},
      {"empty", tool, "", std::nullopt},
      {"not UTF-8", tool, "2024-01-15 10:30:00 +0000\xff", std::nullopt},
      {"another pattern", "yyyy-MM-dd'T'HH:mm:ssXXX", "2024-01-15T11:30:00+01:00", 1705314600},
      {"English month names whatever the user's locale", "dd MMM yyyy HH:mm Z", "15 Jan 2024 10:30 +0000", 1705314600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<DateParser> parser = DateParser::make(c.pattern);
    // The parser is dereferenced next, so a refused pattern must end the test here.
    ASSERT_TRUE(parser);
    EXPECT_EQ(unixSeconds(parser->parse(c.text)), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
