/*
 * Checks how selector texts are read, what they match in a parsed document, which texts are
 * refused and when two selectors are equal. Matches are flattened into one line of text each, so
 * that a table row can state path, value, position and key together. The document texts and the
 * expected positions belong together: moving a character in a document shifts the columns of what
 * follows on that line.
 */
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/Selector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace lanternwick {
namespace {

using Segment = Selector::Segment;

// A text that doesn't parse fails the test without stopping it, and the caller goes on with an
// empty node.
Node parsed(std::string_view json) {
  std::expected<Node, ParseError> node = JSONParser{}.parse(json);
  EXPECT_TRUE(node.has_value()) << json;
  return node.value_or(Node{});
}

// One match as "path -> value @line:column key=k@line:column", so a table can
// pin paths, values, positions, keys and key positions at once.
std::string shown(const Selector::Match& match) {
  std::string text;
  // The root has no path parts, so its line starts directly with " -> ". A match under the empty
  // key looks the same up to there and is told apart by its key.
  for (std::size_t index = 0; index < match.path.size(); ++index) {
    if (index > 0) text += "/";
    text += match.path[index];
  }
  text += " -> " + match.node->value.jsonText() + " @" + match.node->location().description();
  // No key prints nothing, while an empty key prints "key=" with nothing after it. The two must
  // stay distinct, since "" is a valid member name.
  if (match.key) text += " key=" + *match.key;
  // Tested apart from the key because elements can have one without the other: items[0] shows
  // key=items, taken from the list that holds it, but no key position.
  if (match.keyLocation) text += "@" + match.keyLocation->description();
  return text;
}

std::vector<std::string> shown(const std::vector<Selector::Match>& matches) {
  std::vector<std::string> texts;
  for (const Selector::Match& match : matches) texts.push_back(shown(match));
  return texts;
}

// A name picks the last of several equal keys, so "twice" gives 2. An index on an object, a name
// on a list or a step below a plain value matches nothing and is no error.
TEST(Selector, FindsValuesKeysAndKeyLocationsInDocumentOrder) {
  // Columns count characters, not bytes: the accented letter in the last key takes two bytes but
  // one column, which puts its value at 6:39.
  const Node document = parsed(
      "{\"mcpServers\": {\"a\": {\"command\": \"x\"}, \"b\": 2},\n"
      " \"hooks\": {\"PreToolUse\": [{\"command\": \"one\"}, {\"other\": 1}, {\"command\": \"three\"}]},\n"
      " \"items\": [10, [20, 21]],\n"
      " \"twice\": 1, \"twice\": 2,\n"
      " \"a.b\": {\"c\": true}, \"a|b\": 3, \"a\": {\"b\": 4}, \"b\": 5,\n"
      " \"a*\": 6, \"\": 7, \"sp ace\": 8, \"caf\xC3\xA9\": 9}");
  struct Case {
    const char* selector;
    std::vector<std::string> matches;
  };
  // A bar separates alternatives only when it stands between spaces; "a|b" is one name.
  // Alternatives answer in the order they are written, so " b  |  a.b " gives the match at 5:52
  // before the one at 5:43. The dot after a bracket or a closing quote may be left out, and signs
  // are accepted on an index as long as its value isn't negative: [+0] and [-0] both mean 0.
  const Case cases[] = {
      {"$", {" -> " + document.value.jsonText() + " @1:1"}},
      {"", {" -> " + document.value.jsonText() + " @1:1"}},
      {"$.", {" -> " + document.value.jsonText() + " @1:1"}},
      {"mcpServers.*", {"mcpServers/a -> {\"command\":\"x\"} @1:22 key=a@1:17", "mcpServers/b -> 2 @1:45 key=b@1:40"}},
      {"$.mcpServers.a.command", {"mcpServers/a/command -> \"x\" @1:34 key=command@1:23"}},
      {"hooks.PreToolUse[*].command",
       {"hooks/PreToolUse/0/command -> \"one\" @2:39 key=command@2:28",
        "hooks/PreToolUse/2/command -> \"three\" @2:73 key=command@2:62"}},
      {"items[0]", {"items/0 -> 10 @3:12 key=items"}},
      {"items[1][1]", {"items/1/1 -> 21 @3:21 key=items"}},
      {"items[1].[+0]", {"items/1/0 -> 20 @3:17 key=items"}},
      {"items[2]", {}},
      {"items[-0]", {"items/0 -> 10 @3:12 key=items"}},
      {"twice", {"twice -> 2 @4:23 key=twice@4:14"}},
      {"\"a.b\".c", {"a.b/c -> true @5:15 key=c@5:10"}},
      {"\"a.b\"c", {"a.b/c -> true @5:15 key=c@5:10"}},
      {"a.b", {"a/b -> 4 @5:43 key=b@5:38"}},
      {"a|b", {"a|b -> 3 @5:29 key=a|b@5:22"}},
      {"a | b", {"a -> {\"b\":4} @5:37 key=a@5:32", "b -> 5 @5:52 key=b@5:47"}},
      {" b  |  a.b ", {"b -> 5 @5:52 key=b@5:47", "a/b -> 4 @5:43 key=b@5:38"}},
      {"a..b", {"a/b -> 4 @5:43 key=b@5:38"}},
      {"a*", {"a* -> 6 @6:8 key=a*@6:2"}},
      {"\"\"", {" -> 7 @6:15 key=@6:11"}},
      {"sp ace", {"sp ace -> 8 @6:28 key=sp ace@6:18"}},
      // Keys compare as canonically equivalent texts.
      {"cafe\xCC\x81", {"caf\xC3\xA9 -> 9 @6:39 key=caf\xC3\xA9@6:31"}},
      {"missing.path", {}},
      {"items.x", {}},
      {"mcpServers[0]", {}},
      {"twice[*]", {}},
      {"mcpServers.b.c", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    std::expected<Selector, SelectorError> selector = Selector::parse(c.selector);
    // Stops the whole test, not just this row, because the next line uses the selector.
    ASSERT_TRUE(selector.has_value()) << selector.error().description();
    EXPECT_EQ(shown(selector->matches(document)), c.matches);
  }

  // Unlike a name, the wildcard visits repeated keys one by one, so both entries of "twice"
  // appear, at indexes 3 and 4.
  const std::vector<Selector::Match> everyMember = Selector::parse("*")->matches(document);
  std::vector<std::string> keys;
  for (const Selector::Match& match : everyMember) keys.push_back(*match.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mcpServers", "hooks", "items", "twice", "twice", "a.b", "a|b", "a", "b",
                                            "a*", "", "sp ace", "caf\xC3\xA9"}));
  EXPECT_EQ(shown(everyMember[3]), "twice -> 1 @4:11 key=twice@4:2");
  EXPECT_EQ(shown(everyMember[4]), "twice -> 2 @4:23 key=twice@4:14");
}

TEST(Selector, RootMatchHasNoKey) {
  const Node document = parsed("[[1], {\"k\": 2}]");
  for (const char* text : {"$", "", "$.", "  "}) {
    SCOPED_TRACE(text);
    const std::vector<Selector::Match> matches = Selector::parse(text)->matches(document);
    ASSERT_EQ(matches.size(), 1u);
    // A match points into the caller's document instead of holding a copy, so the document has to
    // outlive its matches.
    EXPECT_EQ(matches[0].node, &document);
    EXPECT_TRUE(matches[0].path.empty());
    EXPECT_FALSE(matches[0].key.has_value());
    EXPECT_FALSE(matches[0].keyLocation.has_value());
  }
  // Elements of a root array have no key; members below them do.
  EXPECT_EQ(shown(Selector::parse("[*]")->matches(document)),
            (std::vector<std::string>{"0 -> [1] @1:2", "1 -> {\"k\":2} @1:7"}));
  EXPECT_EQ(shown(Selector::parse("[0][0] | [1].k")->matches(document)),
            (std::vector<std::string>{"0/0 -> 1 @1:3", "1/k -> 2 @1:13 key=k@1:8"}));
}

// Quotes have a meaning only at the start of a segment: a"b]c is one plain name, while "a""b" is
// two names and not an escaped quote. Quoting also takes the meaning from brackets, so "[*]" is a
// key of three characters.
TEST(Selector, ReadsSegments) {
  struct Case {
    const char* text;
    // One inner list for each alternative. An empty inner list stands for the root, which is what
    // "$" and a blank alternative give.
    std::vector<std::vector<Segment>> alternatives;
  };
  const Case cases[] = {
      {"a[0]b", {{Segment::named("a"), Segment::at(0), Segment::named("b")}}},
      {"$a.\"x y\"[*].*", {{Segment::named("a"), Segment::named("x y"), Segment::anyElement(), Segment::anyMember()}}},
      {"\"a\"\"b\"", {{Segment::named("a"), Segment::named("b")}}},
      {"a\"b]c", {{Segment::named("a\"b]c")}}},
      {"\"[*]\"", {{Segment::named("[*]")}}},
      {"a | $ | ", {{Segment::named("a")}, {}, {}}},
      {"\t$.a\t", {{Segment::named("a")}}},
      {"items[9223372036854775807]", {{Segment::named("items"), Segment::at(9223372036854775807)}}},
      // A dot that carries a combining mark is part of the name.
      {"a.\xCC\x81"
       "b",
       {{Segment::named("a.\xCC\x81"
                        "b")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::expected<Selector, SelectorError> selector = Selector::parse(c.text);
    ASSERT_TRUE(selector.has_value()) << selector.error().description();
    EXPECT_EQ(selector->alternatives(), c.alternatives);
    // The description is the text as it was given, with its spaces and tabs, not one rebuilt from
    // the segments.
    EXPECT_EQ(selector->description(), c.text);
  }
}

// A single dot after "$" is accepted, so "$." is the root, but "$.." has a second dot with no
// segment behind it. The index 9223372036854775808 is one more than a signed 64-bit integer holds
// and is refused like any other text that isn't an index.
TEST(Selector, RejectsMalformedTextsWithExactMessages) {
  struct Case {
    const char* text;
    const char* description;
  };
  const Case cases[] = {
      {"a[", "Invalid selector \"a[\": Missing ']'"},
      {"a.", "Invalid selector \"a.\": Selector ends with '.'"},
      {"$..", "Invalid selector \"$..\": Selector ends with '.'"},
      {"a[0", "Invalid selector \"a[0\": Missing ']'"},
      {"a.\"b", "Invalid selector \"a.\"b\": Missing closing quote"},
      {"items[-1]", "Invalid selector \"items[-1]\": Expected [*] or [number], found [-1]"},
      {"items[]", "Invalid selector \"items[]\": Expected [*] or [number], found []"},
      {"items[ 1]", "Invalid selector \"items[ 1]\": Expected [*] or [number], found [ 1]"},
      {"items[x]", "Invalid selector \"items[x]\": Expected [*] or [number], found [x]"},
      {"items[**]", "Invalid selector \"items[**]\": Expected [*] or [number], found [**]"},
      {"items[9223372036854775808]",
       "Invalid selector \"items[9223372036854775808]\": Expected [*] or [number], found [9223372036854775808]"},
      // The first failing alternative decides; the error names the whole text.
      {"ok | a. | b[", "Invalid selector \"ok | a. | b[\": Selector ends with '.'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::expected<Selector, SelectorError> selector = Selector::parse(c.text);
    ASSERT_FALSE(selector.has_value());
    // Even when only one alternative fails, the error carries the full text.
    EXPECT_EQ(selector.error().selector, c.text);
    EXPECT_EQ(selector.error().description(), c.description);
  }
}

// The first text has the accented letter as one code point, the second as a plain letter with a
// combining mark. They must be equal and also hash alike, or the set below would hold three
// selectors instead of two.
TEST(Selector, EqualityAndHashFollowCanonicalEquivalence) {
  const Selector composed = *Selector::parse("caf\xC3\xA9[0]");
  const Selector decomposed = *Selector::parse("cafe\xCC\x81[0]");
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, *Selector::parse("cafe[0]"));
  EXPECT_NE(*Selector::parse("a.b"), *Selector::parse("a[0]"));
  std::unordered_set<Selector> selectors{composed, decomposed, *Selector::parse("a")};
  EXPECT_EQ(selectors.size(), 2u);
}

}  // namespace
}  // namespace lanternwick
