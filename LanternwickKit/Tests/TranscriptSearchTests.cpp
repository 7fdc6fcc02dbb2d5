/*
 * Checks the text search over transcripts: which spellings of a query are looked for, which texts
 * of a line are searched and what a match shows. The tests follow the path of a search. A query
 * becomes a few variants, lines whose bytes hold one of them are picked, the prompts and replies
 * in those lines are compared ignoring case, and a text with a hit gives one match with its role,
 * its date and a snippet. Small helpers write the lines as JSON, so the search meets the escapes
 * that a file would hold.
 */
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"
#include "LanternwickKit/Tests/Support/TranscriptWriter.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

namespace ts = TranscriptSearch;
using transcript::quoted;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string prompt(const std::string& text, const std::string& timestamp = "2026-03-01T10:00:00Z") {
  return transcript::userLine(text, timestamp);
}

// Builds one reply line with a text element for each string; quoted supplies the JSON quotes and
// escapes. The timestamp stands after the message, so in a long reply it lies beyond the text
// being searched.
std::string reply(const std::vector<std::string>& texts) {
  std::string content;
  for (const std::string& text : texts)
    content += (content.empty() ? "" : ",") + std::string("{\"type\":\"text\",\"text\":") + quoted(text) + "}";
  return R"({"type":"assistant","message":{"role":"assistant","content":[)" + content +
         R"(]},"timestamp":"2026-03-01T10:00:01Z"})";
}

TEST(TranscriptSearch, QueryVariants) {
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  // The variants are the query itself, all lower case, all upper case, and the first character in
  // upper case with the rest in lower case, with repeats dropped. So error, being its own lower
  // case form, gives three, éCOLE gives four and 42 just one. Upper case can change the number of
  // letters, as ß becomes SS.
  const Case cases[] = {
      {"error", {"error", "ERROR", "Error"}},
      {"Error", {"Error", "error", "ERROR"}},
      {"ß", {"ß", "SS"}},
      {"éCOLE", {"éCOLE", "école", "ÉCOLE", "École"}},
      {"e\xCC\x81t\xC3\xA9",
       {"e\xCC\x81t\xC3\xA9", "E\xCC\x81T\xC3\x89", "E\xCC\x81t\xC3\xA9"}},  // first character with its accent
      {"42", {"42"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ts::queryVariants(c.query), c.expected);
  }
}

TEST(TranscriptSearch, Snippets) {
  // Only 10 characters stand before the hit, fewer than the 80 a snippet may take on a side, so no
  // … opens it. Of the 287 after it 80 are shown, and a … marks the cut.
  const std::string longText = std::string(10, 'a') + "HIT" + std::string(287, 'b');
  const std::string emoji = "👍🏽";      // one character of two code points
  const std::string accented = "e\xCC\x81";  // e and a combining accent: one character
  std::string manyEmoji;
  for (int index = 0; index < 100; ++index) manyEmoji += emoji;
  std::string manyAccents;
  for (int index = 0; index < 100; ++index) manyAccents += accented;
  struct Case {
    const char* name;
    std::string text;
    std::string query;
    std::string expected;
  };
  // The 80 are characters as a reader sees them. The emoji takes 8 bytes and the accented e takes
  // 3, so a full side is 640 or 240 bytes here; counting bytes or code points would show less and
  // could cut through a character. A line feed is shown as a space.
  const Case cases[] = {
      {"hit near the start", longText, "hit", std::string(10, 'a') + "HIT" + std::string(80, 'b') + "…"},
      {"short text whole", "one\ntwo hit three", "HIT", "one two hit three"},
      {"hit near the end", std::string(200, 'c') + "hit", "hit", "…" + std::string(80, 'c') + "hit"},
      {"emoji count as one character", manyEmoji + "hit" + manyEmoji, "hit",
       "…" + manyEmoji.substr(0, 80 * emoji.size()) + "hit" + manyEmoji.substr(0, 80 * emoji.size()) + "…"},
      {"combining marks count with their letter", manyAccents + "hit", "hit",
       "…" + manyAccents.substr(0, 80 * accented.size()) + "hit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::pair<std::size_t, std::size_t>> hit = findIgnoringCase(c.text, c.query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(ts::snippet(c.text, *hit, 80), c.expected);
  }
}

TEST(TranscriptSearch, ASnippetIsValidUTF8WhateverTheTextHolds) {
  // The first literal is split after \xff because a hex escape takes in all hex digits that
  // follow, and the c would become part of it. The texts hold a byte that UTF-8 never uses, a
  // sequence cut short, a run of lone continuation bytes and a lead byte at the very end.
  const std::string texts[] = {
      "ab\xff"
      "c hit",
      "hit \xe2\x82", std::string(100, '\x80') + "hit" + "\xc3"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::optional<std::pair<std::size_t, std::size_t>> hit = findIgnoringCase(text, "hit");
    ASSERT_TRUE(hit);
    const std::string shown = ts::snippet(text, *hit, 80);
    EXPECT_TRUE(isValidUTF8(shown));
    EXPECT_NE(shown.find("hit"), std::string::npos);
  }
}

// A line of megabytes is searched in windows around its byte hits, never
// parsed whole (its tree would take several times its size); it finds what
// parsing finds, in the same texts.
TEST(TranscriptSearch, ALongLineIsSearchedInWindowsAroundItsHits) {
  // The quotes, the line feed and the backslash near the hit are written as escapes in the JSON
  // line. A window has to be turned back into text before its snippet can equal the one taken from
  // the plain text. The 3 MiB of x put the hit far from the start of the line.
  const std::string text =
      std::string(std::size_t{3} << 20, 'x') + "say \"hi\"\nthen the Needle, caf\xC3\xA9 \\ " + std::string(300, 'y');
  const std::size_t at = text.find("Needle");
  // The pair is the hit's byte range, start and end; Needle has 6 bytes.
  const std::string expected = ts::snippet(text, {at, at + 6}, 80);
  struct Case {
    const char* name;
    std::string line;
    std::string toolID;
    std::vector<std::string> roles;
    std::optional<std::string> date;
  };
  // A byte hit alone is not a match: the meta prompt and the tool's input both hold the needle and
  // must give nothing. In the reply, two of the three texts hold it and give a match each.
  const Case cases[] = {
      {"a prompt", prompt(text), "claude-code", {"user"}, "2026-03-01T10:00:00Z"},
      {"a reply's texts",
       reply({"no hit", text, "needle again"}),
       "claude-code",
       {"assistant", "assistant"},
       "2026-03-01T10:00:01Z"},
      {"a Codex message",
       transcript::codexMessage("assistant", {text}, "2026-03-01T10:00:02Z"),
       "codex",
       {"assistant"},
       "2026-03-01T10:00:02Z"},
      {"a meta prompt",
       R"({"type":"user","isMeta":true,"message":{"role":"user","content":)" + quoted(text) + "}}",
       "claude-code",
       {},
       std::nullopt},
      {"a tool's input",
       R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"Bash","input":{"command":)" +
           quoted(text) + "}}]}}",
       "claude-code",
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ts::Match> found = ts::matches(joined({prompt("short"), c.line}), c.toolID, "needle", 10);
    std::vector<std::string> roles;
    for (const ts::Match& match : found) roles.push_back(match.role);
    EXPECT_EQ(roles, c.roles);
    if (found.empty()) continue;
    EXPECT_EQ(found[0].snippet, expected);
    EXPECT_EQ(found[0].date, c.date ? parseISODate(*c.date) : std::nullopt);
  }
}

TEST(TranscriptSearch, FindsTheFirstHitOfEachTextUpToTheLimit) {
  const std::string text =
      joined({prompt("first error here and error again"), reply({"no hit", "an ERROR"}),
              prompt("Error three", "2026-03-02T10:00:00Z"), reply({"error four"}), prompt("error five")});
  struct Case {
    std::int64_t limit;
    std::vector<std::string> snippets;
  };
  // The limit counts matches, not lines, and a text gives one match however many hits it has. The
  // limits 0 and -4 act like 1.
  const Case cases[] = {
      {3, {"first error here and error again", "an ERROR", "Error three"}},
      {10, {"first error here and error again", "an ERROR", "Error three", "error four", "error five"}},
      {0, {"first error here and error again"}},
      {-4, {"first error here and error again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<std::string> snippets;
    for (const ts::Match& match : ts::matches(text, "claude-code", "error", c.limit)) snippets.push_back(match.snippet);
    EXPECT_EQ(snippets, c.snippets);
  }
  std::vector<ts::Match> found = ts::matches(text, "claude-code", "error", 3);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].role, "assistant");
  EXPECT_EQ(found[2].date, parseISODate("2026-03-02T10:00:00Z"));
  // An empty query finds nothing, though an empty string would fit in any text.
  EXPECT_TRUE(ts::matches(text, "claude-code", "", 3).empty());
}

TEST(TranscriptSearch, LooksOnlyAtLinesHoldingAVariantButComparesEveryTextIgnoringCase) {
  // The variants of error are error, ERROR and Error, so the first line, which holds just eRRor,
  // is not looked at. The second is picked for its error, and then both of its texts are compared
  // ignoring case.
  const std::string text = joined({prompt("an eRRor only"), reply({"eRRor in one text", "error in another"})});
  std::vector<ts::Match> found = ts::matches(text, "claude-code", "error", 10);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].snippet, "eRRor in one text");
  EXPECT_EQ(found[1].snippet, "error in another");
}

TEST(TranscriptSearch, SearchesOnlyPromptsAndReplies) {
  struct Case {
    const char* name;
    std::string tool;
    std::string line;
    std::vector<std::pair<std::string, std::string>> texts;
  };
  // An element that is not a map voids the whole content list, even the good text before it. The
  // tool_use element is passed over although it has a text field. Lines are read by the rules of
  // the tool named, so a Claude Code prompt gives nothing when read as Codex.
  const Case cases[] = {
      {"plain text content", "claude-code", prompt("needle"), {{"user", "needle"}}},
      {"text elements only",
       "claude-code",
       R"({"type":"assistant","message":{"content":[{"type":"tool_use","text":"needle"},{"type":"text","text":"needle 2"}]}})",
       {{"assistant", "needle 2"}}},
      {"meta lines", "claude-code", R"({"type":"user","isMeta":true,"message":{"content":"needle"}})", {}},
      {"other line types", "claude-code", R"({"type":"system","message":{"content":"needle"}})", {}},
      {"content list with a non-map",
       "claude-code",
       R"({"type":"user","message":{"content":[{"type":"text","text":"needle"},"x"]}})",
       {}},
      {"Codex message",
       "codex",
       transcript::codexMessage("assistant", {"needle", "two"}, "2026-03-01T10:00:00Z"),
       {{"assistant", "needle"}, {"assistant", "two"}}},
      {"Codex other role", "codex", transcript::codexMessage("developer", {"needle"}, "2026-03-01T10:00:00Z"), {}},
      {"Codex other payload",
       "codex",
       R"({"type":"response_item","payload":{"type":"reasoning","role":"assistant","content":[{"text":"needle"}]}})",
       {}},
      {"Claude Code line read as Codex", "codex", prompt("needle"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::expected<Node, ParseError> parsed = JSONParser{}.parse(c.line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(ts::searchTexts(parsed->value, c.tool), c.texts);
  }
}

TEST(TranscriptSearch, FindsQueriesAsTheJSONBytesHoldThem) {
  // In the line's bytes a backslash stands before each quote, and the single one in the path is
  // doubled, so a query has to be escaped the same way before bytes are compared. C:\WORK is found
  // through its variant C:\work.
  const std::string text =
      joined({prompt("she said \"ship it\" at C:\\work"), R"({"type":"user","message":{"content":"straße"}})"});
  struct Case {
    const char* query;
    std::size_t expected;
  };
  const Case cases[] = {
      {"\"ship it\"", 1}, {"C:\\WORK", 1}, {"straße", 1}, {"STRASSE", 0},  // simple case folding: ß is not SS
      {"said \"ship", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<ts::Match> found = ts::matches(text, "claude-code", c.query, 5);
    EXPECT_EQ(found.size(), c.expected);
  }
  std::vector<ts::Match> undated = ts::matches(text, "claude-code", "straße", 5);
  // The matching line has no timestamp. The match is still given, just without a date.
  ASSERT_EQ(undated.size(), 1u);
  EXPECT_FALSE(undated[0].date);
}

}  // namespace
}  // namespace lanternwick
