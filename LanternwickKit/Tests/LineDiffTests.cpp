#include "LanternwickKit/Config/LineDiff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

using LineDiff::Kind;

// One row as "<id> <kind> <number> <text>", a gap as "--".
std::vector<std::string> described(const std::vector<LineDiff::Entry>& entries) {
  std::vector<std::string> rows;
  for (const auto& entry : entries) {
    if (!entry) {
      rows.push_back("--");
      continue;
    }
    const char* kind = entry->kind == Kind::same ? "=" : entry->kind == Kind::added ? "+" : "-";
    rows.push_back(std::to_string(entry->id) + " " + kind + " " + std::to_string(entry->number) + " " + entry->text);
  }
  return rows;
}

std::string numberedLines(int count, int changedFirst = -1, int changedLast = -1) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    if (line > 1) text += "\n";
    text += (line == changedFirst || line == changedLast) ? "changed " + std::to_string(line)
                                                          : "line " + std::to_string(line);
  }
  return text;
}

TEST(LineDiffTests, ChangedRowsWithContextAndGaps) {
  struct Case {
    std::string name;
    std::string older;
    std::string newer;
    int64_t context;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"two empty texts", "", "", 3, {}},
      {"equal texts", "a\nb\n", "a\nb\n", 3, {}},
      {"empty to one letter", "", "a", 3, {"0 - 1 ", "1 + 1 a"}},
      {"one letter changed", "a", "b", 3, {"0 - 1 a", "1 + 1 b"}},
      {"a line added before the final empty line", "a\n", "a\nb\n", 3, {"0 = 1 a", "1 + 2 b", "2 = 3 "}},
      {"first and last of ten changed, context 3",
       numberedLines(10),
       numberedLines(10, 1, 10),
       3,
       {"0 - 1 line 1", "1 + 1 changed 1", "2 = 2 line 2", "3 = 3 line 3", "4 = 4 line 4", "--", "7 = 7 line 7",
        "8 = 8 line 8", "9 = 9 line 9", "10 - 10 line 10", "11 + 10 changed 10"}},
      {"context 0 keeps only changed rows",
       "a\nb\nc\nd",
       "x\nb\nc\ny",
       0,
       {"0 - 1 a", "1 + 1 x", "--", "4 - 4 d", "5 + 4 y"}},
      {"adjacent changes make one run", "a\nb", "x\ny", 0, {"0 - 1 a", "1 - 2 b", "2 + 1 x", "3 + 2 y"}},
      {"carriage return and line feed do not split",
       "a\r\nb\r\n",
       "a\r\nc\r\n",
       3,
       {"0 - 1 a\r\nb\r\n", "1 + 1 a\r\nc\r\n"}},
      {"a huge context cannot overflow", "a\nb", "a\nc", INT64_MAX, {"0 = 1 a", "1 - 2 b", "2 + 2 c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(LineDiff::diff(c.older, c.newer, c.context)), c.expected);
  }
}

TEST(LineDiffTests, GivesUpOnCommonLinesBeyondFourMillionCells) {
  // 2,000 x 2,000 lines still use the table: the one changed line is found.
  // 2,001 x 2,000 show every older line removed, then every newer one added.
  std::string common = numberedLines(2000);
  std::string changed = numberedLines(2000, 1000);
  auto withTable = LineDiff::diff(common, changed, 0);
  EXPECT_EQ(described(withTable), (std::vector<std::string>{"999 - 1000 line 1000", "1000 + 1000 changed 1000"}));

  auto rows = LineDiff::fullDiff(LineDiff::splitLines(numberedLines(2001)), LineDiff::splitLines(changed));
  ASSERT_EQ(rows.size(), 4001u);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const bool older = index < 2001;
    EXPECT_EQ(rows[index].kind, older ? Kind::removed : Kind::added) << index;
    EXPECT_EQ(rows[index].number, older ? int64_t(index + 1) : int64_t(index - 2000)) << index;
    EXPECT_EQ(rows[index].id, int64_t(index));
  }
  EXPECT_EQ(std::hash<LineDiff::Line>{}(rows[0]), std::hash<LineDiff::Line>{}(LineDiff::Line(rows[0])));
  EXPECT_NE(std::hash<LineDiff::Line>{}(rows[0]), std::hash<LineDiff::Line>{}(rows[1]));
  auto fallback = LineDiff::diff(numberedLines(2001), changed, 3);
  EXPECT_EQ(fallback.size(), 4001u);
  EXPECT_TRUE(std::all_of(fallback.begin(), fallback.end(), [](const auto& entry) { return entry.has_value(); }));
}

}  // namespace
}  // namespace lanternwick
