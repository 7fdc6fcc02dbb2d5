#include "LanternwickKit/Sessions/ByteSearch.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lanternwick {
namespace {

std::optional<std::size_t> naiveFindAny(std::string_view bytes, std::size_t from,
                                        const std::vector<std::string_view>& needles) {
  std::optional<std::size_t> first;
  for (std::string_view needle : needles) {
    std::size_t found = bytes.find(needle, from);
    if (found != std::string_view::npos && (!first || found < *first)) first = found;
  }
  return first;
}

TEST(ByteSearch, FindsTheFirstOfSeveralNeedles) {
  const std::string text = std::string(40, 'x') + "\"usage\"" + std::string(30, 'y') + "\"name\":\"Skill\"";
  struct Case {
    const char* name;
    std::vector<std::string_view> needles;
    std::size_t from;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"first of two", {"\"name\":\"Skill\"", "\"usage\""}, 0, 40},
      {"after the first", {"\"name\":\"Skill\"", "\"usage\""}, 41, 77},
      {"at the very end", {"Skill\""}, 0, text.size() - 6},
      {"one byte", {"y"}, 0, 47},
      {"two bytes", {"yy"}, 60, 60},
      {"absent", {"\"usage \""}, 0, std::nullopt},
      {"from past the end", {"x"}, text.size(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findAny(text, c.from, c.needles), c.expected);
  }
}

// Texts of few letters, so that probe bytes match often and needles meet the
// ends of blocks and of the text in every position.
TEST(ByteSearch, AgreesWithAPlainSearchOnRandomTexts) {
  std::mt19937 random(7);
  auto randomText = [&](std::size_t length) {
    std::string text;
    for (std::size_t index = 0; index < length; ++index) text.push_back("ab\"c"[random() % 4]);
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomText(random() % 200);
    std::vector<std::string> owned;
    const std::size_t count = 1 + random() % 9;  // more than eight takes the fallback
    for (std::size_t index = 0; index < count; ++index) owned.push_back(randomText(1 + random() % 7));
    std::vector<std::string_view> needles(owned.begin(), owned.end());
    const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    ASSERT_EQ(findAny(text, from, needles), naiveFindAny(text, from, needles)) << text << " from " << from;
  }
}

}  // namespace
}  // namespace lanternwick
