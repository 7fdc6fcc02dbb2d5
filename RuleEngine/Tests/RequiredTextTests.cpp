#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/RequiredText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace lanternwick {
namespace {

using Strings = std::vector<std::string>;

Strings sorted(Strings strings) {
  std::sort(strings.begin(), strings.end());
  return strings;
}

std::optional<RulePack> builtInPack() {
  std::ifstream in(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
  std::stringstream text;
  text << in.rdbuf();
  auto pack = RulePack::decode(text.str());
  if (!pack) return std::nullopt;
  return std::move(*pack);
}

TEST(RequiredText, FindsTheStringsEveryMatchHolds) {
  struct Case {
    const char* name;
    std::string pattern;
    bool caseInsensitive;
    Strings expected;
  };
  const Case cases[] = {
      {"literal", "abc", false, {"abc"}},
      {"escaped marks are literal", R"(\$\{x\})", false, {"${x}"}},
      {"alternation", "ghp_|glpat-", false, {"ghp_", "glpat-"}},
      {"small class crossed", "gh[pos]_", false, {"ghp_", "gho_", "ghs_"}},
      {"optional part crossed", "api[_-]?key", false, {"api_key", "api-key", "apikey"}},
      {"longest run wins", R"(ab\d+abcdef)", false, {"abcdef"}},
      {"longer forms dropped", "sk-ant-x|sk-", false, {"sk-"}},
      {"plus keeps its part", "(?:abc)+", false, {"abc"}},
      {"look-behind counts", "(?<=token=)[a-z]+", false, {"token="}},
      {"look-ahead counts", "x(?=yz)", false, {"yz"}},
      {"negative look-around adds nothing", "(?!abc)def", false, {"def"}},
      {"anchors and flags", "(?m)^abc$", false, {"abc"}},
      {"case-insensitive folds", "Bearer ", true, {"bearer "}},
      {"non-ASCII literal", "caf\xC3\xA9", false, {"caf\xC3\xA9"}},
      {"optional alone", "a?", false, {}},
      {"star", "(?:abc)*", false, {}},
      {"alternative without strings", "abc|\\d", false, {}},
      {"empty alternative", "abc|", false, {}},
      {"back reference", R"((a)\1bc)", false, {}},
      {"quoting", R"(\Qabc\E)", false, {}},
      {"case flag inside", "(?i)abc", false, {}},
      {"nested class", "[[:alpha:]]abc", false, {}},
      {"property written as a class", "[:alpha:]", false, {}},
      {"class starting with a colon", "a[:=]b", false, {"a:b", "a=b"}},
      {"non-ASCII case-insensitive", "\xC3\xA9\xC3\xA9", true, {}},
      {"dangling quantifier", "*abc", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted(RequiredText::of(c.pattern, c.caseInsensitive).anyOf()), sorted(c.expected));
  }
}

TEST(RequiredText, TellsWhereAMatchCanStart) {
  // The value starts 6 to 12 bytes after "token" (up to three spaces each
  // side of "=", each a white-space character of up to three bytes).
  const RequiredText required = RequiredText::of("(?<=token\\s{0,3}=\\s{0,3})[a-z]+", false);
  const std::string text = "a token = abc; token=xyz";
  const auto starts = required.possibleStarts(text, 0);
  ASSERT_TRUE(starts.has_value());
  ASSERT_EQ(starts->size(), 1u);  // the two windows overlap
  EXPECT_EQ(starts->front().first, 8u);
  EXPECT_EQ(starts->front().last, 24u);
  EXPECT_TRUE(required.possibleStarts("no such thing", 0)->empty());
  // Without a bound on where the string lies, nothing is said.
  EXPECT_FALSE(RequiredText::of("x.*token", false).possibleStarts(text, 0).has_value());
}

TEST(RequiredText, ComparesCaseInsensitiveStringsAsFoldingDoes) {
  const RequiredText required = RequiredText::of("secret\"|kb", true);
  struct Case {
    const char* name;
    std::string text;
    bool mayMatch;
  };
  const Case cases[] = {
      {"upper case", "{\"SECRET\": 1}", true},
      {"long s",
       "{\"\xC5\xBF"
       "ecret\": 1}",
       true},
      {"Kelvin sign",
       "1 \xE2\x84\xAA"
       "b",
       true},
      {"neither", "{\"secrets\": 1}", false},
      {"other non-ASCII", "\xC3\xA9secret \xE2\x80\x94", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(required.mayMatchIn(c.text), c.mayMatch);
  }
}

// The same pattern with the shortcuts off: the analysis gives up on \Q…\E,
// which here quotes nothing.
Regex withoutShortcuts(const std::string& pattern, bool caseInsensitive) {
  return *Regex::compile("\\Q\\E" + pattern, caseInsensitive);
}

std::vector<std::pair<std::string, bool>> builtInPatterns() {
  const std::optional<RulePack> pack = builtInPack();
  EXPECT_TRUE(pack.has_value());
  std::vector<std::pair<std::string, bool>> patterns;
  if (!pack) return patterns;
  for (const Rule& rule : pack->rules) {
    if (rule.params && rule.params->pattern) {
      patterns.emplace_back(*rule.params->pattern, rule.params->caseInsensitive.value_or(false));
    }
  }
  return patterns;
}

// The pack's secret patterns run over every tracked instruction file: they
// must keep their strings, and the look-behind one where a match can start,
// or every check gets slow again.
TEST(RequiredText, NarrowsTheBuiltInSecretPatterns) {
  const std::optional<RulePack> pack = builtInPack();
  ASSERT_TRUE(pack.has_value());
  int narrowed = 0;
  for (const Rule& rule : pack->rules) {
    if (rule.id != "secret-in-tracked-config" && rule.id != "generic-secret-in-tracked-config") continue;
    SCOPED_TRACE(rule.id);
    ASSERT_TRUE(rule.params && rule.params->pattern);
    const RequiredText required = RequiredText::of(*rule.params->pattern, rule.params->caseInsensitive.value_or(false));
    EXPECT_FALSE(required.anyOf().empty());
    if (rule.id == "generic-secret-in-tracked-config") {
      EXPECT_TRUE(required.possibleStarts("{\"token\": \"abc\"}", 0).has_value());
    }
    ++narrowed;
  }
  EXPECT_EQ(narrowed, 2);
}

// Searching with the shortcuts finds exactly what searching without them
// finds, from every offset, for the built-in pack's patterns and a few
// written to stress the analysis, over texts with and without matches.
TEST(RequiredText, SearchesFindWhatAFullSearchFinds) {
  std::vector<std::pair<std::string, bool>> patterns = builtInPatterns();
  ASSERT_GE(patterns.size(), 10u);
  const std::pair<std::string, bool> extra[] = {
      {"(?<=token\\s{0,3}=\\s{0,3})[a-z0-9]{4,}", true},
      {"(?<=\"(?:key|secret)\":\\s?\")[^\"]+", false},
      {"\\bkey\\b", false},
      {"(?m)^\\s*key\\s*=", false},
      {"k(?=ey)|ss", true},
      {"[^a]bc|x.z", false},
      {"(?:ab|cd)\\s+(?:ef){2}", true},
      {"\\Aa|b\\z", false},
      {"\xC3\xA9t\xC3\xA9|st", true},
      {"--token(?:=|\\s+)(\\S+)", false},
      // Invalid bytes, in a pattern or a text, are read as U+FFFD.
      {"a\x98|\xE2||b", false},
      {"x\xEF\xBF\xBDy", false},
      {"\\Vvv", true},
  };
  patterns.insert(patterns.end(), std::begin(extra), std::end(extra));

  Strings texts = {
      "",
      "{\"env\": {\"API_KEY\": \"abcd1234abcd1234abcd\", \"token\": \"x\"}}\n",
      "Authorization: Bearer abcdefgh12345678ijkl\nnext line\n",
      "args = [\"--token\", \"0123456789abcdefXYZ\"]\n--token=abcdefghij0123456789\n",
      "ghp_abcdefghijklmnopqrstuvwxyz0123456789 and sk-ant-api03-aaaaaaaaaaaaaaaaaaaaaaaa\n",
      "---\ndescription: x\n---\n---\nglobs: y\n",
      "approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n",
      "Bash(npm run *)\nBash(git diff:*)\n",
      "\xC3\xA9t\xC3\xA9 \xC5\xBF"
      "ecret\": \"abcdefgh12345678\" KEY \xE2\x84\xAA"
      "ey=\n",
      "ab cd  efef key\nkey = 1\nxyz abc bc",
      "C:\\Tools\\server.exe ${HOME} $TOKEN a|*b (x",
      "xa\x81 x\xFFy \xE2|",
      "\xC6\x9E\x9DVVV \xE2\x84VV",
  };
  std::mt19937 random(20261216);
  const std::string alphabet =
      "ak\"=: -_\n"
      "eytoKENS";
  for (int index = 0; index < 40; ++index) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 60);
    for (int at = 0; at < length; ++at) text.push_back(alphabet[random() % alphabet.size()]);
    texts.push_back(text);
  }

  for (const auto& [pattern, caseInsensitive] : patterns) {
    SCOPED_TRACE(pattern);
    const std::expected<Regex, RegexError> fast = Regex::compile(pattern, caseInsensitive);
    ASSERT_TRUE(fast.has_value());
    const Regex full = withoutShortcuts(pattern, caseInsensitive);
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      for (std::size_t from = 0; from <= text.size(); ++from) {
        // Searches start where a character starts.
        if (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) continue;
        ASSERT_EQ(fast->firstMatch(text, from), full.firstMatch(text, from)) << "from " << from;
      }
      EXPECT_EQ(fast->allMatches(text), full.allMatches(text));
      EXPECT_EQ(fast->search(text), full.search(text));
      EXPECT_EQ(fast->matchAtStart(text), full.matchAtStart(text));
      EXPECT_EQ(fast->matchesWhole(text), full.matchesWhole(text));
    }
  }
}

// A pattern that loops on an empty match runs out of time when tried at one
// place, though a search from there finds the match further on.
TEST(RequiredText, ATryThatRunsOutOfTimeHandsOverToTheSearch) {
  const std::string pattern = R"(^*?(Glob|LS)\(x|(?<!\\)\([^)]*$)";
  const std::string text = "\\(]\nGlob|LS)\\(x| (?<!\\)\\([^)]*$|(?Autho,\n";
  const std::expected<Regex, RegexError> fast = Regex::compile(pattern);
  ASSERT_TRUE(fast.has_value());
  const Regex full = withoutShortcuts(pattern, false);
  ASSERT_TRUE(full.firstMatch(text).has_value());
  EXPECT_EQ(fast->firstMatch(text), full.firstMatch(text));
}

}  // namespace
}  // namespace lanternwick
