/*
 * Checks reading, writing, ordering and hashing of versions, and the search for a version inside
 * free text such as a tool's output. Strict parsing accepts or refuses a whole text, while the
 * search tries later starting points until one token parses. Ordering and equality are tested
 * apart because they disagree on purpose for some prereleases. The search is also compared with a
 * simple token-by-token reading and run on very long texts.
 */
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

namespace lanternwick {
namespace {

// Sets the fields directly, so expected values don't depend on the parser under test.
SemVer version(int64_t major, int64_t minor, int64_t patch, std::optional<std::string> prerelease = std::nullopt) {
  return SemVer{major, minor, patch, std::move(prerelease)};
}

std::string shown(const std::optional<SemVer>& version) { return version ? version->description() : "nothing"; }

// Missing numbers become 0, and only one lower-case v may come first. The build part is cut off
// before the dash is looked for, so "1.2.3+build-7" has no prerelease, and "1.2.+3" fails because
// "1.2." is left. A dash with nothing after it also gives no prerelease. A number beyond the
// signed 64-bit range makes the whole text invalid; leading zeros don't count towards its size.
TEST(SemVer, ParsesVersionTexts) {
  struct Case {
    const char* text;
    std::optional<SemVer> expected;
  };
  const Case cases[] = {
      {"v1.2", version(1, 2, 0)},
      {"1", version(1, 0, 0)},
      {"01.002.3", version(1, 2, 3)},
      {"1.2.3-beta.1+build.5", version(1, 2, 3, "beta.1")},
      {"1.2.3+build-7", version(1, 2, 3)},
      {"1.2.3-", version(1, 2, 3)},
      {"1.2.3-rc-1", version(1, 2, 3, "rc-1")},
      {"1.2-beta", version(1, 2, 0, "beta")},
      {"9223372036854775807.0.00009223372036854775807", version(9223372036854775807, 0, 9223372036854775807)},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"V1.2.3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {".1", std::nullopt},
      {"1.x", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"+1", std::nullopt},
      {"vv1", std::nullopt},
      {"1.2.+3", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"1.99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<SemVer> parsed = SemVer::parse(c.text);
    EXPECT_EQ(parsed, c.expected) << shown(parsed);
  }
}

// The written form has three numbers even if fewer were read.
TEST(SemVer, DescriptionWritesThreeNumbersAndPrerelease) {
  EXPECT_EQ(version(1, 2, 0, "beta.1").description(), "1.2.0-beta.1");
  EXPECT_EQ(SemVer::parse("v2")->description(), "2.0.0");
  EXPECT_EQ(version(9223372036854775807, 0, 1).description(), "9223372036854775807.0.1");
}

TEST(SemVer, OrdersByNumbersThenPrerelease) {
  struct Case {
    const char* a;
    const char* b;
    // When both flags are false, the two versions rank the same.
    bool aLess;
    bool bLess;
  };
  // Runs of digits in a prerelease compare as numbers and the rest as text: in a9b and a10a the
  // runs 9 and 10 decide before the last letters are reached. Upper case sorts before lower case,
  // and a version with a prerelease comes before the same one without.
  const Case cases[] = {
      {"1.9.0", "1.10.0", true, false},
      {"1.2.3-alpha", "1.2.3", true, false},
      {"1.2.3-beta.2", "1.2.3-beta.10", true, false},
      {"1.2.3-Beta", "1.2.3-beta", true, false},
      {"1.2.3-alpha", "1.2.3-beta", true, false},
      {"1.2.3-rc", "1.2.3-rc.1", true, false},
      {"1.2.3", "1.2.3", false, false},
      {"1.2.3-rc.1", "1.2.3-rc.1", false, false},
      {"2.0.0-rc.1", "1.9.9", false, true},
      {"1.2.3-rc.01", "1.2.3-rc.1", false, false},
      // Digit runs compare by value whatever their length, never as integers.
      {"1.0.0-rc.99999999999999999999999", "1.0.0-rc.100000000000000000000000", true, false},
      {"1.0.0-rc.0000000000000000000000000002", "1.0.0-rc.10", true, false},
      {"1.0.0-a9b", "1.0.0-a10a", true, false},
      {"9223372036854775806.0.0", "9223372036854775807.0.0", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Dereferenced unchecked, so each text in this table must be a valid version.
    const SemVer a = *SemVer::parse(c.a);
    const SemVer b = *SemVer::parse(c.b);
    EXPECT_EQ(a < b, c.aLess);
    EXPECT_EQ(b < a, c.bLess);
    // The other operators must follow from the two results above; a <= b holds exactly when b < a
    // doesn't.
    EXPECT_EQ(a > b, c.bLess);
    EXPECT_EQ(a <= b, !c.bLess);
    EXPECT_EQ(a >= b, !c.aLess);
  }
}

// rc.01 and rc.1 rank the same but aren't equal. An ordered set would therefore keep one of them,
// while the hashed set below keeps both.
TEST(SemVer, EqualityIsStricterThanOrder) {
  const SemVer zeroPadded = *SemVer::parse("1.2.3-rc.01");
  const SemVer plain = *SemVer::parse("1.2.3-rc.1");
  EXPECT_FALSE(zeroPadded < plain);
  EXPECT_FALSE(plain < zeroPadded);
  EXPECT_NE(zeroPadded, plain);
  EXPECT_NE(version(1, 2, 3), version(1, 2, 3, "rc"));
  EXPECT_EQ(*SemVer::parse("v1.2.3+build"), version(1, 2, 3));

  std::unordered_set<SemVer> versions{zeroPadded, plain, version(1, 2, 3)};
  EXPECT_EQ(versions.size(), 3u);
  EXPECT_TRUE(versions.contains(*SemVer::parse("1.2.3-rc.1")));
}

TEST(SemVer, FindsFirstVersionInFreeText) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<SemVer> expected;
  };
  const Case cases[] = {
      {"after a word", "tool 1.0.42 (build 7)", version(1, 0, 42)},
      {"leading v", "v2.3.4 is installed", version(2, 3, 4)},
      {"two numbers", "version: 3.1, then more", version(3, 1, 0)},
      {"number after a letter", "x1.2", version(2, 0, 0)},
      {"number after upper-case V", "V1.2", version(2, 0, 0)},
      {"in parentheses", "(1.2.3)", version(1, 2, 3)},
      {"before a comma", "1.2.3, next", version(1, 2, 3)},
      {"semicolon kept in token", "1.2.3;", std::nullopt},
      {"full stop kept in token", "it is 1.2.3.", std::nullopt},
      {"four numbers", "1.2.3.4", version(2, 3, 4)},
      {"no digit", "no version here", std::nullopt},
      {"empty", "", std::nullopt},
      {"prerelease and build", "codex-cli 0.9.0-alpha.3+abc\n", version(0, 9, 0, "alpha.3")},
      {"line break ends token", "1.4.2\r\nmore", version(1, 4, 2)},
      {"tab ends token", "v\t5.6", version(5, 6, 0)},
      {"after a non-ASCII letter",
       "\xC3\xA9"
       "1 2.0",
       version(2, 0, 0)},
      {"non-breaking space ends token",
       "tool\xC2\xA0"
       "7.1\xC2\xA0"
       "beta",
       version(7, 1, 0)},
      {"non-ASCII digit is passed over", "\xD9\xA1.2", version(2, 0, 0)},
      {"largest numbers", "9223372036854775807.9223372036854775807.9223372036854775807",
       version(9223372036854775807, 9223372036854775807, 9223372036854775807)},
      {"too large, retried from later digits", "9223372036854775808", version(223372036854775808, 0, 0)},
      {"leading zeros", "000000000000000000000000001.2", version(1, 2, 0)},
      {"zeros then failure", "0000000000000000000000000000x", std::nullopt},
      {"dash starts prerelease", "1.2-3", version(1, 2, 0, "3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<SemVer> found = SemVer::firstVersion(c.text);
    EXPECT_EQ(found, c.expected) << shown(found);
  }
}

TEST(SemVer, FirstVersionAgreesWithParsingEveryToken) {
  // The fast reader must give what reading each token in turn gives.
  const char* texts[] = {
      "0.0.0.0.0.0.1", "1.2.3-a+b-c", "12345678901234567890.1 2", "1+2.3", "1-.2", "5..6 7.8", "3.-1", "00.00.00-",
      "1.2.3+",        "8.9.10.11-rc"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string_view view(text);
    std::optional<SemVer> expected;
    for (std::size_t start = 0; start < view.size() && !expected; ++start) {
      // Unlike the search, this loop also starts at a digit that follows a letter, and it ends
      // tokens only at the three characters below. Texts added above must have no such digit and
      // no other white space, or the two would rightly differ.
      if (view[start] < '0' || view[start] > '9') continue;
      const std::size_t end = view.find_first_of(" ),", start);
      expected =
          SemVer::parse(view.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    EXPECT_EQ(SemVer::firstVersion(text), expected);
  }
}

TEST(SemVer, FirstVersionReadsLongTextsWithoutWhiteSpace) {
  // Every token fails and each is retried from its second character: this must
  // stay linear, not quadratic, in the length of the text.
  std::string zeros(300'000, '0');
  zeros += "x";
  EXPECT_EQ(SemVer::firstVersion(zeros), std::nullopt);
  // Too large at every start until the last 19 digits.
  std::string ones(300'000, '1');
  // Nineteen ones fit into a signed 64-bit integer, twenty don't.
  EXPECT_EQ(SemVer::firstVersion(ones), version(1111111111111111111, 0, 0));
  std::string dotted;
  for (int index = 0; index < 100'000; ++index) dotted += "1.";
  // Each token ends in a dot and so fails. Once a last "1" is added, the first start with no more
  // than three numbers left wins, which gives 1.1.1.
  EXPECT_EQ(SemVer::firstVersion(dotted), std::nullopt);
  dotted += "1";
  EXPECT_EQ(SemVer::firstVersion(dotted), version(1, 1, 1));
}

TEST(SemVer, WritesAndReadsItsJSONForm) {
  // The JSON form is a string, so quotes and backslashes in a prerelease have to be escaped.
  EXPECT_EQ(version(1, 2, 0, "beta").jsonText(), "\"1.2.0-beta\"");
  EXPECT_EQ(version(1, 2, 0, "a\"b\\c").jsonText(), "\"1.2.0-a\\\"b\\\\c\"");

  std::expected<Node, ParseError> document = JSONParser{}.parse("\"2\"");
  ASSERT_TRUE(document.has_value());
  std::expected<SemVer, SemVerDecodingError> two = SemVer::fromJSON(document->value);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(*two, version(2, 0, 0));
  EXPECT_EQ(two->jsonText(), "\"2.0.0\"");

  // A JSON number is refused by its type, although the string "2" is a valid version. A string
  // that doesn't parse is a different kind of error and quotes the text.
  std::expected<SemVer, SemVerDecodingError> number = SemVer::fromJSON(Value::number(2));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().kind, SemVerDecodingError::Kind::typeMismatch);

  std::expected<SemVer, SemVerDecodingError> corrupted = SemVer::fromJSON(Value::string("x"));
  ASSERT_FALSE(corrupted.has_value());
  EXPECT_EQ(corrupted.error().kind, SemVerDecodingError::Kind::dataCorrupted);
  EXPECT_EQ(corrupted.error().message, "Invalid version \"x\"");
}

}  // namespace
}  // namespace lanternwick
