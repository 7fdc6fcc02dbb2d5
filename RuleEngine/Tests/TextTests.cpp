/*
 * Checks the text helpers, the regex wrapper, the display filters and shell quoting against fixed
 * inputs, mostly through tables of cases. Offsets are in bytes, while lengths and cuts count
 * grapheme clusters, so many inputs contain multi-byte or combining characters on purpose. Such
 * characters are often written as hex escapes, and some literals are split in two because a hex
 * escape would otherwise swallow a following letter such as b or e.
 */
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/ShellQuote.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace lanternwick {
namespace {

TEST(Text, ComparesCanonicallyEquivalentTextsAsEqual) {
  const std::string composed = "caf\xC3\xA9";     // é as one code point
  const std::string decomposed = "cafe\xCC\x81";  // e + combining acute
  EXPECT_TRUE(textEquals(composed, decomposed));
  EXPECT_EQ(textCompare(composed, decomposed), std::strong_ordering::equal);
  // U+212A KELVIN SIGN is canonically the ASCII letter K.
  EXPECT_TRUE(textEquals("\xE2\x84\xAA", "K"));
  // Both argument orders are tried, since either side may be the one that needs normalizing.
  EXPECT_TRUE(textEquals("K", "\xE2\x84\xAA"));
  EXPECT_FALSE(textEquals("Cafe", "cafe"));
  EXPECT_FALSE(textEquals("a ", "a"));
}

TEST(Text, OrdersByScalarValueNotUTF16) {
  // U+FF5E (three UTF-8 bytes) sorts before U+1F600 (four bytes) by scalar
  // value; UTF-16 order would put the surrogate pair first.
  EXPECT_TRUE(textCompare("\xEF\xBD\x9E", "\xF0\x9F\x98\x80") < 0);
  // Capital B is 0x42 and a is 0x61, so the order is neither alphabetical nor case-blind.
  EXPECT_TRUE(textCompare("B", "a") < 0);
  std::vector<std::string> sorted{"b", "\xC3\xA9", "a"};
  std::sort(sorted.begin(), sorted.end(), TextLess{});
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "\xC3\xA9"}));
}

TEST(Text, CountsGraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
  };
  // The flag is two regional indicators and the family is three emoji held together by two
  // joiners, yet each counts as one. Ill-formed input counts by the byte: the two bytes of a
  // cut-off sequence give 2.
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"crlf is one cluster", "a\r\nb", 3},
      {"crlf at the end is one cluster", "ab\r\n", 3},
      {"combining mark", "e\xCC\x81x", 2},
      {"flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},
      {"family emoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
      {"ill-formed bytes count one each",
       "a\xFF\xFE"
       "b",
       4},
      {"truncated sequence", "\xE2\x82", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(graphemeCount(c.text), c.count);
    EXPECT_EQ(graphemeEnds(c.text).size(), c.count);
  }
  // The limit is in clusters: two of them here take four bytes, as the accent stays with its e.
  EXPECT_EQ(graphemePrefix("e\xCC\x81xyz", 2), "e\xCC\x81x");
  EXPECT_EQ(graphemePrefix("ab", 5), "ab");
}

TEST(Text, ValidatesAndRepairsUTF8) {
  EXPECT_TRUE(isValidUTF8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  EXPECT_FALSE(isValidUTF8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isValidUTF8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUTF8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_EQ(repairedUTF8("a\xFF"
                         "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(codePointCount("\xC3\xA9t\xC3\xA9"), 3u);
}

// Long ASCII runs are skipped several bytes at a time: a byte that breaks
// the run must be seen wherever it falls in or after such a block.
TEST(Text, FindsNonASCIIBytesAtEveryOffsetOfALongText) {
  // Three kinds of damage are tried at each offset: a valid two-byte letter, a byte that is never
  // valid in UTF-8, and a lead byte with nothing after it.
  for (std::size_t offset = 0; offset < 24; ++offset) {
    SCOPED_TRACE(offset);
    std::string text(24, 'a');
    EXPECT_TRUE(isASCII(text));
    text.insert(offset, "\xC3\xA9");
    EXPECT_TRUE(isValidUTF8(text));
    EXPECT_FALSE(isASCII(text));
    text.insert(offset, "\xFF");
    EXPECT_FALSE(isValidUTF8(text));
    text = std::string(24, 'a') + "\xC3";  // cut short at the end
    // The added letters move the lone lead byte from index 24 up to 47, so it ends the text at
    // varying distances from a block boundary.
    text.insert(0, offset, 'b');
    EXPECT_FALSE(isValidUTF8(text));
  }
}

TEST(Text, LowercasesAndClassifies) {
  EXPECT_EQ(lowercased("Hello \xC3\x89T\xC3\x89"), "hello \xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(isLetter(U'\u00E9'));
  EXPECT_FALSE(isLetter(U'1'));
  EXPECT_TRUE(isNumber(U'\u0663'));
  EXPECT_TRUE(isWhiteSpace(U'\u00A0'));
  // The leading no-break space is two bytes and is trimmed like ASCII space, while the space
  // between the letters stays.
  EXPECT_EQ(trimmedWhiteSpace("\xC2\xA0 a b\t\n"), "a b");
}

TEST(Regex, FindsMatchesWithByteOffsetsAndGroups) {
  auto regex = Regex::compile("(\\w+)@(x)?");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->groupCount(), 2u);
  auto match = regex->firstMatch("\xC3\xA9t\xC3\xA9 bob@ y");
  ASSERT_TRUE(match);
  // Two letters of two bytes each, a t and a space come before the match, hence 2 + 1 + 2 + 1 = 6.
  EXPECT_EQ(match->begin, 6u);
  EXPECT_EQ(match->end, 10u);
  ASSERT_TRUE(match->groups[0]);
  EXPECT_EQ(match->groups[0]->first, 6u);
  // Groups exclude the whole match, so index 0 is the first pair of parentheses. The optional
  // second one took no part, and that is reported as absent, not as an empty range.
  EXPECT_FALSE(match->groups[1]);

  auto all = Regex::compile("a");
  EXPECT_EQ(all->allMatches("banana").size(), 3u);
  EXPECT_TRUE(Regex::compile("ABC", true)->contains("xabcx"));
  EXPECT_FALSE(Regex::compile("ABC")->contains("xabcx"));
  EXPECT_TRUE(Regex::compile("(?<=a)b")->contains("ab"));
  // matchAtStart ties down only the beginning, so the trailing c does no harm, while matchesWhole
  // below needs the match to reach the end as well.
  EXPECT_TRUE(Regex::compile("b")->matchAtStart("bc"));
  EXPECT_FALSE(Regex::compile("c")->matchAtStart("bc"));
  EXPECT_TRUE(Regex::compile("b.")->matchesWhole("bc"));
  EXPECT_FALSE(Regex::compile("b")->matchesWhole("bc"));
}

TEST(Regex, RejectsBadPatternsAndEscapesLiterals) {
  auto bad = Regex::compile("(unclosed");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("(unclosed"), std::string::npos);
  const std::string literal = "a.b*c[d](e)|f\\g^$ {1}";
  auto escaped = Regex::compile(Regex::escape(literal));
  ASSERT_TRUE(escaped);
  EXPECT_TRUE(escaped->matchesWhole(literal));
  // With the dot left unescaped, X would match in its place. This line therefore shows that
  // escaping took effect, which the match above can't do alone.
  EXPECT_FALSE(escaped->matchesWhole("aXb*c[d](e)|f\\g^$ {1}"));
}

TEST(Regex, CatastrophicBacktrackingEndsWithoutAMatch) {
  auto regex = Regex::compile("^(a+)+$");
  ASSERT_TRUE(regex);
  // Forty letters can be divided among the nested repeats in 2^39 ways, and the final "!" makes
  // all of them fail.
  const std::string text = std::string(40, 'a') + "!";
  EXPECT_FALSE(regex->firstMatch(text));
  EXPECT_TRUE(regex->allMatches(text).empty());
  // firstMatch and allMatches give the same answer for a timeout as for no match. A caller that
  // must tell them apart needs search.
  EXPECT_EQ(regex->search(text), Regex::SearchOutcome::timedOut);
  EXPECT_EQ(regex->search("aaa"), Regex::SearchOutcome::found);
  EXPECT_EQ(regex->search("b"), Regex::SearchOutcome::notFound);
}

TEST(Regex, TheTriesOfOneSearchShareItsTimeLimit) {
  // Each "$" is a place a match may start, and each try scans to the end of
  // the text, to find every "$" inside a fenced block: every try ends within
  // the limit, all of them would take minutes.
  auto regex = Regex::compile("\\$[A-Z]+(?=(?:[^`]|`(?!``))*(?:```(?:[^`]|`(?!``))*```(?:[^`]|`(?!``))*)*\\z)");
  ASSERT_TRUE(regex);
  std::string text;
  // Only $BRANCH_NAME gets as far as the lookahead, because $1 has no capital letter. An odd
  // number of fences follows it, while the lookahead accepts an even number, so each of the 400
  // scans ends in failure.
  for (int block = 0; block < 400; ++block) text += "```bash\necho $BRANCH_NAME\n```\nUse $1.\n";
  const auto found = regex->find(text);
  ASSERT_FALSE(found.has_value());
  EXPECT_NE(found.error().message.find("could not finish"), std::string::npos);
}

TEST(Text, FindsIgnoringCaseOnCharacterBoundaries) {
  struct Case {
    const char* text;
    const char* query;
    std::optional<std::pair<std::size_t, std::size_t>> expected;
  };
  // Ranges are byte offsets with the end excluded: ÉCOLE is five letters but ends at 6. Case is
  // ignored without changing the number of letters, so ß doesn't match SS, and an empty query
  // finds nothing.
  const Case cases[] = {
      {"An ERROR here", "error", std::pair<std::size_t, std::size_t>{3, 8}},
      {"ÉCOLE", "école", std::pair<std::size_t, std::size_t>{0, 6}},
      {"cafe\xCC\x81", "cafe", std::nullopt},  // the e carries an accent
      {"STRASSE", "straße", std::nullopt},
      {"abc", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(findIgnoringCase(c.text, c.query), c.expected);
  }
}

TEST(Text, UppercasesAndCapitalizes) {
  EXPECT_EQ(uppercased("stra\xC3\x9F"
                       "e"),
            "STRASSE");
  // The rest of the word is lowercased as well, so this does more than raise the first letter.
  EXPECT_EQ(capitalizedFirstCharacter("\xC3\xA9"
                                      "COLE"),
            "\xC3\x89"
            "cole");
  EXPECT_EQ(capitalizedFirstCharacter(""), "");
}

TEST(Text, DisplaySafeTextReplacesControlAndBidiCharactersAndCuts) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxLength;
    std::string expected;
  };
  // A maxLength of 0 means no limit. The ellipsis counts toward the limit, so a limit of 5 keeps
  // four characters of a longer text, and one of exactly five is left whole. Joiners and variation
  // selectors survive only where they belong to an emoji sequence: the same joiner is kept between
  // two emoji but replaced before the letter x.
  const Case cases[] = {
      {"plain", "vite dev", 0, "vite dev"},
      {"line feed and carriage return", "ok\nFAKE: done\r", 0, "ok\uFFFDFAKE: done\uFFFD"},
      {"escape sequence", "\x1b[2Jcleared", 0, "\uFFFD[2Jcleared"},
      {"DEL and a C1 control", "a\x7f\u0085b", 0, "a\uFFFD\uFFFDb"},
      {"right-to-left override", "invoice\u202Efdp.exe", 0, "invoice\uFFFDfdp.exe"},
      {"isolates and marks", "\u2066a\u2069\u200E\u200F\u061C", 0, "\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"line separator", "a\u2028b", 0, "a\uFFFDb"},
      {"characters that draw nothing", "a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf\u00ADg", 0,
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"},
      {"a joiner inside an emoji stays", "\U0001F469\u200D\U0001F4BB \u2764\uFE0F\u200D\U0001F525", 0,
       "\U0001F469\u200D\U0001F4BB \u2764\uFE0F\u200D\U0001F525"},
      {"a joiner after an emoji and before a letter", "\U0001F469\u200Dx", 0, "\U0001F469\uFFFDx"},
      {"text hidden in tag characters", "ok\U000E0069\U000E0067\U000E006E\U000E007F.", 0,
       "ok\uFFFD\uFFFD\uFFFD\uFFFD."},
      {"variation selectors after letters", "a\uFE0Fb\uFE00c\U000E0100d", 0, "a\uFFFDb\uFFFDc\uFFFDd"},
      {"fillers and reserved invisible code points", "\u115F\u3164\uFFA0\u2065\uFFF0\uFFFB", 0,
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a format character that isn't ignorable", "x\U00013430y", 0, "x\uFFFDy"},
      {"emoji sequences stay", "\U0001F468\U0001F3FD\u200D\U0001F4BB 1\uFE0F\u20E3 \u263A\uFE0F", 0,
       "\U0001F468\U0001F3FD\u200D\U0001F4BB 1\uFE0F\u20E3 \u263A\uFE0F"},
      {"a second presentation selector", "\u263A\uFE0F\uFE0F", 0, "\u263A\uFE0F\uFFFD"},
      {"ill-formed UTF-8", "a\xff", 0, "a\uFFFD"},
      {"letters of any script kept", "日本語 é", 0, "日本語 é"},
      {"cut to the limit with an ellipsis", "abcdefgh", 5, "abcd\u2026"},
      {"exactly the limit", "abcde", 5, "abcde"},
      {"cut between clusters", "e\u0301e\u0301e\u0301", 2, "e\u0301\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displaySafeText(c.text, c.maxLength), c.expected);
  }
}

// Whole blocks of characters that draw nothing, each alone between two
// letters, where nothing is around it that could make it part of an emoji.
TEST(Text, DisplaySafeTextReplacesEveryCharacterThatDrawsNothing) {
  // Both ends of a range are included.
  const std::pair<char32_t, char32_t> ranges[] = {
      {0xE0000, 0xE007F}, {0xE0100, 0xE01EF}, {0xFE00, 0xFE0F}, {0x180B, 0x180F},   {0x200B, 0x200F},
      {0x202A, 0x202E},   {0x2060, 0x206F},   {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
  };
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) {
      std::string text = "a";
      appendUTF8(text, c);
      text += "b";
      // The code point is printed in hex because the characters themselves would be invisible in a
      // failure message.
      EXPECT_EQ(displaySafeText(text), "a\uFFFDb") << "U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(Text, DisplaySafeLinesKeepsLineFeedsAndShowsTheRest) {
  // The carriage return of a CR LF pair is replaced while its line feed stays, so the number of
  // lines doesn't change.
  EXPECT_EQ(displaySafeLines("one\u202E\ntwo\r\n\nthree\u200B"), "one\uFFFD\ntwo\uFFFD\n\nthree\uFFFD");
  EXPECT_EQ(displaySafeLines(""), "");
  EXPECT_EQ(displaySafeLines("\n"), "\n");
}

TEST(Text, DisplaySafePathShortensTheHomeFolderAndShowsWhatHides) {
  EXPECT_EQ(displaySafePath("/home/u/a\u202Egpj.md", "/home/u"), "~/a\uFFFDgpj.md");
  EXPECT_EQ(displaySafePath("/srv/a\u200Bb", "/home/u"), "/srv/a\uFFFDb");
}

TEST(Text, ShellQuoteLeavesPlainWordsAndSingleQuotesTheRest) {
  struct Quoting {
    const char* text;
    const char* expected;
  };
  // A tilde needs quotes only at the start of a word, where a shell would expand it. A single
  // quote can't stand inside single quotes, so it's closes the quotes, adds an escaped quote and
  // opens them again. Letters outside ASCII stay bare, but an em space or an ill-formed byte
  // brings quotes.
  const Quoting quoting[] = {
      {"/a/b_c.d-e", "/a/b_c.d-e"},
      {"a~b", "a~b"},
      {"~", "'~'"},
      {"~/x", "'~/x'"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"日本語2", "日本語2"},
      {"a\u2003b", "'a\u2003b'"},
      {"x*", "'x*'"},
      {"\xff", "'\xff'"},
  };
  for (const Quoting& q : quoting) {
    SCOPED_TRACE(q.text);
    EXPECT_EQ(shellQuote(q.text), q.expected);
  }
}

}  // namespace
}  // namespace lanternwick
