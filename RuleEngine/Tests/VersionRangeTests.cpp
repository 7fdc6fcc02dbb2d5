/*
 * Checks version ranges from text to answer: parse turns a text into alternatives, each a list of
 * comparators, and contains tests a version against them. The larger tests walk tables of cases,
 * and SCOPED_TRACE names the row that failed. `shown` flattens a parsed range into one string, so
 * an expected structure can stand in a table as a literal. The last two tests cover a range built
 * without parsing and the operator texts `shown` relies on.
 */
#include "RuleEngine/Version/VersionRange.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

using Comparator = VersionRange::Comparator;
using Op = Comparator::Op;

// Comparators written as "op version" texts, alternatives separated by "|".
std::string shown(const VersionRange& range) {
  // An alternative without comparators adds no text, so "1.0.0 ||" shows as "=1.0.0 | " with the
  // separator left at the end. A range with no alternatives shows as the same empty text as "*",
  // so this string can't tell the two apart; contains does.
  std::string text;
  for (std::size_t index = 0; index < range.alternatives.size(); ++index) {
    if (index > 0) text += " | ";
    bool first = true;
    for (const Comparator& comparator : range.alternatives[index]) {
      if (!first) text += " ";
      first = false;
      text += std::string(toText(comparator.op)) + comparator.version.description();
    }
  }
  return text;
}

TEST(VersionRange, ReadsTokensIntoComparators) {
  struct Case {
    const char* text;
    const char* comparators;  // alternatives separated by " | "
  };
  // A bare partial version is filled with zeros and means equality ("1.2"), while a wildcard opens
  // a span and whatever follows it is ignored ("1.x.7"). A caret raises the first part that isn't
  // zero: ^0.2.3 ends below 0.3.0, ^0.0.3 below 0.0.4. A prerelease makes missing parts count as
  // written zeros, so "~1" ends below 2.0.0 but "~1-beta.2" below 1.1.0.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"*", ""},
      {"x", ""},
      {"* x", ""},
      {"1.0.0 ||", "=1.0.0 | "},
      {">=1.2 <2", ">=1.2.0 <2.0.0"},
      {"  >1.0.0   <=v2.0.0-rc.1+b  ", ">1.0.0 <=2.0.0-rc.1"},
      {"1.2", "=1.2.0"},
      {"1.2.x", ">=1.2.0 <1.3.0"},
      {"1.2.*", ">=1.2.0 <1.3.0"},
      {"1.x", ">=1.0.0 <2.0.0"},
      {"1.x.7", ">=1.0.0 <2.0.0"},
      {"1.2.3.x", ">=1.2.0 <1.3.0"},
      {"^1.2.3", ">=1.2.3 <2.0.0"},
      {"^0.2.3", ">=0.2.3 <0.3.0"},
      {"^0.0.3", ">=0.0.3 <0.0.4"},
      {"^0.0", ">=0.0.0 <0.1.0"},
      {"^0", ">=0.0.0 <0.1.0"},
      {"^0.0-rc.1", ">=0.0.0-rc.1 <0.0.1"},
      {"^1.2.3-beta.2", ">=1.2.3-beta.2 <2.0.0"},
      {"~1.2.3", ">=1.2.3 <1.3.0"},
      {"~1.2", ">=1.2.0 <1.3.0"},
      {"~1", ">=1.0.0 <2.0.0"},
      {"~1-beta.2", ">=1.0.0-beta.2 <1.1.0"},
      {"<1.0.0 || >=2.0.0", "<1.0.0 | >=2.0.0"},
      {"=1.2.3-rc.1", "=1.2.3-rc.1"},
      // The largest numbers are kept where no bound has to go above them.
      {">=9223372036854775807.9223372036854775807.9223372036854775807",
       ">=9223372036854775807.9223372036854775807.9223372036854775807"},
      {"^9223372036854775806.9223372036854775807",
       ">=9223372036854775806.9223372036854775807.0 <9223372036854775807.0.0"},
      {"~1.9223372036854775806", ">=1.9223372036854775806.0 <1.9223372036854775807.0"},
      {"^0.0.9223372036854775806", ">=0.0.9223372036854775806 <0.0.9223372036854775807"},
      {"9223372036854775806.x", ">=9223372036854775806.0.0 <9223372036854775807.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::expected<VersionRange, VersionRangeError> range = VersionRange::parse(c.text);
    // An assertion, not an expectation, because the lines below dereference the range; a failure
    // here ends the test and the later rows don't run.
    ASSERT_TRUE(range.has_value());
    // The description is the input unchanged, spaces and build metadata included, even where the
    // comparators are normalized.
    EXPECT_EQ(range->description, c.text);
    EXPECT_EQ(shown(*range), c.comparators);
  }
}

TEST(VersionRange, RejectsUnreadableTokensWithTheWholeText) {
  // Wildcards are lower case and can't follow an operator, a tab doesn't separate tokens, and no
  // space may stand between an operator and its version. One unreadable alternative rejects the
  // whole text.
  const char* texts[] = {
      "X",
      "1.X",
      ">= 1.2",
      ">=1.0\t<2.0",
      ">=1.0 <2.x",
      ">=1.x",
      "==1.0",
      ">",
      "^",
      "~x",
      "^1.x",
      "1.2.3.4",
      "x.1",
      "*.*",
      "x.x.x",
      "*.1.2",
      ".x",
      "a.x",
      "1.b.x",
      "1.0.0 || foo",
      // Bounds past the largest 64-bit integer fail instead of wrapping.
      "^9223372036854775807",
      "^0.9223372036854775807",
      "^0.0.9223372036854775807",
      "~9223372036854775807",
      "~1.9223372036854775807",
      "9223372036854775807.x",
      "1.9223372036854775807.x",
      "9223372036854775808.x",
      ">=9223372036854775808",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::expected<VersionRange, VersionRangeError> range = VersionRange::parse(text);
    // The streamed text is evaluated only when the assertion fails, which is when the range holds
    // a value to show.
    ASSERT_FALSE(range.has_value()) << shown(*range);
    // The error carries the complete input and not just the bad token: "1.0.0 || foo" comes back
    // whole.
    EXPECT_EQ(range.error().range, text);
    EXPECT_EQ(range.error().message(), "Invalid version range \"" + std::string(text) + "\"");
  }
}

TEST(VersionRange, ContainsVersions) {
  struct Case {
    const char* range;
    std::vector<const char*> inside;
    std::vector<const char*> outside;
  };
  // A prerelease sorts below its release, so ^1.2.3 takes in 2.0.0-rc.1 and leaves out 1.2.3-rc.1.
  // Numeric prerelease parts compare as numbers: beta.10 lies above beta.2, which a comparison as
  // text would reverse.
  const Case cases[] = {
      {"", {"0.0.0", "99.0.0-rc.1"}, {}},
      {"*", {"1.2.3"}, {}},
      {"1.0.0 ||", {"5.0.0"}, {}},
      {"1.2", {"1.2.0"}, {"1.2.5", "1.2.0-rc.1"}},
      {"1.2.x", {"1.2.5", "1.2.0"}, {"1.3.0", "1.1.9"}},
      {"1.2.*", {"1.2.5"}, {"1.3.0"}},
      {"1.x", {"1.9.9"}, {"2.0.0"}},
      {"1.x.7", {"1.9.9", "1.0.0"}, {"2.0.0"}},
      {"^1.2.3", {"1.2.3", "1.9.0", "2.0.0-rc.1"}, {"2.0.0", "1.2.2", "1.2.3-rc.1"}},
      {"^0.0-rc.1", {"0.0.0-rc.1", "0.0.0-rc.2", "0.0.0"}, {"0.0.1", "0.0.0-beta", "0.1.0"}},
      {"^1.2.3-beta.2", {"1.2.3-beta.10", "1.2.3"}, {"1.2.3-beta.1"}},
      {"<1.0.0 || >=2.0.0", {"0.9.0", "2.0.0"}, {"1.5.0"}},
      {"=1.2.3-rc.1", {"1.2.3-rc.1"}, {"1.2.3-rc.01", "1.2.3"}},
      {">1.0.0 <=2.0.0", {"1.0.1", "2.0.0", "2.0.0-rc.1"}, {"1.0.0", "2.0.1"}},
      {"~1.2", {"1.2.9"}, {"1.3.0"}},
      {"^9223372036854775806.0",
       {"9223372036854775806.9223372036854775807.9223372036854775807"},
       {"9223372036854775807.0.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    std::expected<VersionRange, VersionRangeError> range = VersionRange::parse(c.range);
    ASSERT_TRUE(range.has_value());
    for (const char* text : c.inside) {
      SCOPED_TRACE(text);
      EXPECT_TRUE(range->contains(*SemVer::parse(text)));
    }
    for (const char* text : c.outside) {
      SCOPED_TRACE(text);
      EXPECT_FALSE(range->contains(*SemVer::parse(text)));
    }
  }
}

TEST(VersionRange, WithoutAlternativesContainsNothing) {
  // No alternatives means nothing can match, unlike the parsed empty text, which accepts every
  // version its row tries.
  EXPECT_FALSE(VersionRange{}.contains(SemVer{1, 0, 0, std::nullopt}));
}

TEST(VersionRange, OperatorTextsReadBack) {
  for (Op op : {Op::lt, Op::le, Op::gt, Op::ge, Op::eq}) {
    EXPECT_EQ(enumFromText<Op>(toText(op)), op);
  }
  // The round trip above would also pass with two operators' texts swapped, so one text is pinned
  // literally.
  EXPECT_EQ(toText(Op::ge), ">=");
  EXPECT_EQ(enumFromText<Op>("=>"), std::nullopt);
}

}  // namespace
}  // namespace lanternwick
