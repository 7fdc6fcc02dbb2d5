/*
 * Feeds TOML text to the parser and checks either the error, by exact message and position, or the
 * resulting tree. Most tests are tables of cases passed to expectErrors or expectTrees, which
 * parse each input and name the case in a failure. Trees are compared as JSON text, which shows
 * structure but neither source order nor positions, so a separate test walks the nodes for those.
 * Further tests cover the nesting limit, very large tables and input that is not valid UTF-8.
 * Lines and columns count from 1.
 */
#include "RuleEngine/Document/TOMLParser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// Each call uses a new parser, so no state can pass from one case to the next.
std::expected<Node, ParseError> parse(std::string_view text) { return TOMLParser{}.parse(text); }

std::string repeated(std::string_view piece, int count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (int index = 0; index < count; ++index) out += piece;
  return out;
}

// The path "a.b.c" joined by dots, `count` parts long.
std::string dottedPath(int count) {
  // The result is 2 * count - 1 characters long and part n starts at offset 2 * (n - 1), which the
  // expected columns of the nesting test rely on.
  std::string path = "a";
  for (int index = 1; index < count; ++index) path += ".a";
  return path;
}

struct ErrorCase {
  const char* name;
  std::string input;
  std::string message;
  int64_t line;
  int64_t column;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse(c.input);
    // A case that parses by mistake has no error to read, so the fatal assertion leaves this
    // helper and the remaining cases of the table are skipped. The tree is printed to show what
    // was accepted.
    ASSERT_FALSE(result.has_value()) << result->value.jsonText();
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().location, (SourceLocation{c.line, c.column}));
  }
}

struct TreeCase {
  const char* name;
  std::string input;
  std::string jsonText;
};

void expectTrees(const std::vector<TreeCase>& cases) {
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse(c.input);
    ASSERT_TRUE(result.has_value()) << result.error().description();
    // The JSON text lists keys in sorted order: "t = true" followed by "f = false" comes out with
    // f first. A mistake in the order of members would go unnoticed here, which is why keysOf
    // exists.
    EXPECT_EQ(result->value.jsonText(), c.jsonText);
  }
}

// A missing key is recorded as a failure but doesn't end the test, so callers can chain lookups
// without checking each one. The fallback node is static because a reference to it is returned.
const Node& child(const Node& node, std::string_view key) {
  const Node* found = node.value.lookup(key);
  EXPECT_NE(found, nullptr) << key;
  static const Node missing;
  return found != nullptr ? *found : missing;
}

// Gives the keys in the order the node stores them. A node that isn't an object gives an empty
// list instead of a failure.
std::vector<std::string> keysOf(const Node& node) {
  std::vector<std::string> keys;
  if (auto members = node.value.objectMembers()) {
    for (const Member& member : *members) keys.emplace_back(member.key());
  }
  return keys;
}

TEST(TOMLParser, RefusesTablesDefinedInConflictingWays) {
  // The column tells which part of a path is at fault. In "[ x.y ]" the value is met at x, so the
  // error is at column 3, while a header refused as a whole is reported at its opening bracket,
  // column 1. A repeated dotted key is reported at its last part: the second "a.b" gives column 3.
  // In the last case both a missing value and a conflict over a are present, and the missing value
  // is the one reported, so the value is read before the tables of its path are settled.
  expectErrors({
      {"dotted key below a value", "a = 1\na.b = 2", "Key \"a\" already has a value; it can't also be a table", 2, 1},
      {"header twice", "[a]\n[a]", "Table [a] is defined more than once", 2, 1},
      {"header after dotted key", "a.b = 1\n[a]", "Table [a] is defined more than once", 2, 1},
      {"header for a dotted-key table", "[a]\nb.c = 1\n[a.b]", "Table [a.b] is defined more than once", 3, 1},
      {"header for a value", "a = 1\n[a]", "Key \"a\" already has a value; it can't also be a table", 2, 1},
      {"header path through a value", "x = 1\n[ x.y ]", "Key \"x\" already has a value; it can't also be a table", 2,
       3},
      {"inline table extended by a dotted key", "a = {}\na.b = 1", "Inline table \"a\" can't be extended", 2, 1},
      {"inline table extended by a header", "a = {}\n[a.b]", "Inline table \"a\" can't be extended", 2, 2},
      {"inline table named by a header", "a = {}\n[a]", "Table [a] is defined more than once", 2, 1},
      {"dotted key inside an inline table", "x = {a.b = 1}\n[x.a]", "Inline table \"x\" can't be extended", 2, 2},
      {"table then array of tables", "[x]\n[[x]]", "Key \"x\" is already defined and isn't an array of tables", 2, 1},
      {"value then array of tables", "a.b = 1\n[[a.b]]", "Key \"a.b\" is already defined and isn't an array of tables",
       2, 1},
      {"array of tables then table", "[[x]]\n[x]", "[x] is already an array of tables", 2, 1},
      {"nested array of tables then table", "[[a.b]]\n[a.b]", "[a.b] is already an array of tables", 2, 1},
      {"duplicate dotted key", "a.b = 1\na.b = 2", "Key \"a.b\" is defined more than once", 2, 3},
      {"duplicate over a table", "[t.u]\n[t]\nu = 1", "Key \"u\" is defined more than once", 3, 1},
      {"duplicate in an inline table", "x = {a = 1, a = 2}", "Key \"a\" is defined more than once", 1, 13},
      {"canonically equal keys", "\"\xC3\xA9\" = 1\n\"e\xCC\x81\" = 2", "Key \"e\xCC\x81\" is defined more than once",
       2, 1},
      {"a bad value wins over the tables of its path", "a = 1\na.b =\n", "Expected a value after '='", 2, 6},
  });
}

TEST(TOMLParser, ReportsSyntaxErrorsWhereTheyAre) {
  // Most errors point at the first character that doesn't fit, but an array or inline table left
  // open points at its opening bracket, even when the text ends lines later. A comment is skipped
  // before a value is missed, so "x = # none" reports column 11, just past the comment. Columns
  // count code points, not bytes or visible characters: in "x = 'é' y" the y is at 9, and writing
  // the é as e plus a combining mark moves it to 10. A leading byte-order mark adds nothing.
  expectErrors({
      {"unclosed header", "[a", "Expected ']' to close the table header", 1, 3},
      {"unclosed array-of-tables header", "[[a] ]", "Expected ']]' to close the array-of-tables header", 1, 4},
      {"empty header", "[]", "Expected a key but found ']'", 1, 2},
      {"multi-line key", "['''a''']", "Keys can't be multi-line strings", 1, 2},
      {"multi-line basic key", "\"\"\"a\"\"\" = 1", "Keys can't be multi-line strings", 1, 1},
      {"two values on a line", "x = 1 y = 2", "Expected a line break but found 'y'", 1, 7},
      {"text after a header", "[a] b", "Expected a line break but found 'b'", 1, 5},
      {"lone carriage return", "x = 1\r", "Expected a line break but found byte 0xd", 1, 6},
      {"word starting with true", "x = trueish", "Expected a line break but found 'i'", 1, 9},
      {"key without equals", "x", "Expected '=' after key \"x\"", 1, 2},
      {"dotted key without equals", "a . b c = 1", "Expected '=' after key \"a.b\"", 1, 7},
      {"no key", "= 1", "Expected a key but found '='", 1, 1},
      {"non-ASCII bare key", "\xC3\xA9 = 1", "Expected a key but found byte 0xc3", 1, 1},
      {"missing value", "x =", "Expected a value after '='", 1, 4},
      {"missing value before a comment", "x = # none\ny = 1", "Expected a value after '='", 1, 11},
      {"unquoted word", "x = y", "\"y\" isn't a valid value. Strings need quotes", 1, 5},
      {"nothing a value can start with", "x = ,", "Unexpected ','; expected a value. Strings need quotes", 1, 5},
      {"columns count scalars", "x = '\xC3\xA9' y", "Expected a line break but found 'y'", 1, 9},
      {"a combining mark is a column", "x = 'e\xCC\x81' y", "Expected a line break but found 'y'", 1, 10},
      {"byte-order mark is not a column", "\xEF\xBB\xBFx = 1 y", "Expected a line break but found 'y'", 1, 7},
      {"unclosed array", "x = [1, 2", "Array is never closed; expected ']'", 1, 5},
      {"unclosed multi-line array", "x = [\n  1,\n", "Array is never closed; expected ']'", 1, 5},
      {"missing comma in array", "x = [1 2]", "Expected ',' or ']' in array but found '2'", 1, 8},
      {"trailing comma in inline table", "x = { a = 1, }", "Expected a key but found '}'", 1, 14},
      {"inline table open at the line end", "x = { a = 1\n}",
       "Inline table is never closed; expected '}' on the same line", 1, 5},
      {"inline table open at the end", "x = { a = 1", "Inline table is never closed; expected '}' on the same line", 1,
       5},
      {"inline table over lines", "x = {\n a = 1 }", "Inline tables must be on one line", 1, 6},
      {"missing comma in inline table", "x = { a = 1 b = 2 }", "Expected ',' or '}' in inline table but found 'b'", 1,
       13},
  });
}

TEST(TOMLParser, ReportsStringErrorsAtTheQuoteOrBackslash) {
  // The two hints differ only in "(single quotes)", which is part of the message for u and U
  // escapes with too few hex digits. Other unknown escapes get the shorter one, and a complete
  // escape that names no valid scalar gets a message without a hint.
  const std::string windowsHint = "' in string. Use a literal 'string' for Windows paths and regexes";
  const std::string unicodeHint = "' in string. Use a literal 'string' (single quotes) for Windows paths and regexes";
  // An unclosed string is reported at its opening quote and a bad escape at its backslash, so in a
  // string starting at column 5 the backslash after "ab" is at 8. The escaped é shows that the
  // message takes just the byte after the backslash, 0xC3, and prints it as the character U+00C3,
  // which is the bytes C3 83 in UTF-8.
  expectErrors({
      {"basic never closed", "x = \"abc", "String is never closed", 1, 5},
      {"basic broken by a line", "x = \"abc\ndef\"", "String is never closed before the end of the line", 1, 5},
      {"basic broken by a carriage return", "x = \"abc\r\n\"", "String is never closed before the end of the line", 1,
       5},
      {"literal never closed", "x = 'abc", "String is never closed", 1, 5},
      {"literal broken by a line", "x = 'a\nb'", "String is never closed before the end of the line", 1, 5},
      {"multi-line basic never closed", "x = 1\ny = \"\"\"\nabc\"\"", "Multi-line string is never closed", 2, 5},
      {"multi-line literal never closed", "x = '''abc''", "Multi-line string is never closed", 1, 5},
      {"key never closed", "\"a = 1", "String is never closed", 1, 1},
      {"backslash at the end", "x = \"ab\\", "String is never closed", 1, 8},
      {"unknown escape", "x = \"C:\\q\"", "Invalid escape '\\q" + windowsHint, 1, 8},
      {"escaped non-ASCII byte", "x = \"\\\xC3\xA9\"", "Invalid escape '\\\xC3\x83" + windowsHint, 1, 6},
      {"escaped space in multi-line string", "x = \"\"\"a\\ b\"\"\"", "Invalid escape '\\ " + windowsHint, 1, 9},
      {"short u escape", "x = \"\\u12\"", "Invalid escape '\\u" + unicodeHint, 1, 6},
      {"u escape at the end", "x = \"\\u12", "Invalid escape '\\u" + unicodeHint, 1, 6},
      {"short U escape", "x = \"\\U0000004\"", "Invalid escape '\\U" + unicodeHint, 1, 6},
      {"surrogate", "x = \"\\uD800\"", "Invalid unicode escape", 1, 6},
      {"beyond Unicode", "x = \"\\U00110000\"", "Invalid unicode escape", 1, 6},
  });
}

TEST(TOMLParser, ReadsStrings) {
  struct Case {
    const char* name;
    std::string input;
    std::string content;
  };
  // In a run of quotes at the end of a multi-line string the last three close it and up to two
  // before them are content, so five quotes after ab leave ab"". A backslash at a line end removes
  // the break and all white space up to the next text, blank lines included, and spaces may stand
  // between the backslash and the break. Only a line break directly after the opening quotes is
  // dropped; later ones keep their form, CR LF or LF.
  const Case cases[] = {
      {"escapes", R"(x = "\b\t\n\f\r\e\"\\\u00e9\U0001F600")", "\b\t\n\f\r\x1B\"\\\xC3\xA9\xF0\x9F\x98\x80"},
      {"raw tab and control bytes are content", "x = \"a\tb\x01\"", "a\tb\x01"},
      {"literal keeps backslashes", R"(x = 'C:\path\u12')", R"(C:\path\u12)"},
      {"multi-line drops the first line break", "x = \"\"\"\nab\ncd\"\"\"", "ab\ncd"},
      {"multi-line drops a first CR LF and keeps later ones", "x = \"\"\"\r\na\r\nb\"\"\"", "a\r\nb"},
      {"five quotes close with two of content", "x = \"\"\"ab\"\"\"\"\"", "ab\"\""},
      {"four quotes close with one of content", "x = \"\"\"ab\"\"\"\"", "ab\""},
      {"quotes inside", "x = \"\"\"a\"b\"\"c\"\"\"", "a\"b\"\"c"},
      {"line-ending backslash joins the next text", "x = \"\"\"\nThe quick \\  \n\n   \tbrown\"\"\"",
       "The quick brown"},
      {"line-ending backslash before CR LF", "x = \"\"\"a\\\r\n  b\"\"\"", "ab"},
      {"escapes in multi-line strings", "x = \"\"\"\\tx\\\"\"\"\"", "\tx\""},
      {"multi-line literal", "x = '''\nfirst\n'' \\n'''''", "first\n'' \\n''"},
      {"empty strings", "x = ''", ""},
      {"empty multi-line string", "x = \"\"\"\"\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse(c.input);
    ASSERT_TRUE(result.has_value()) << result.error().description();
    // The text is a view, so result has to stay in scope until the comparison below is done.
    std::optional<std::string_view> text = child(*result, "x").value.stringValue();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.content);
  }
}

TEST(TOMLParser, ReadsBareValues) {
  struct Case {
    const char* text;
    double number;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // Numbers are read back as doubles, so 0x7FFFFFFFFFFFFFFF compares equal to a literal that
  // rounds in the same way, to 2^63. Exponents out of range are not errors: 1e400 becomes infinity
  // and 1e-400 becomes 0. A sign after the prefix, as in 0x-1, and a bare trailing point, as in
  // "5.", are accepted too.
  const Case numbers[] = {
      {"0", 0},
      {"-17", -17},
      {"+42", 42},
      {"1_000", 1000},
      {"0x1F", 31},
      {"0xdead_BEEF", 3735928559.0},
      {"0b101", 5},
      {"0o17", 15},
      {"0x7FFFFFFFFFFFFFFF", 9223372036854775807.0},
      {"0x-1", -1},
      {"5.", 5},
      {"1e3", 1000},
      {"6.02E+23", 6.02e23},
      {"-1.5e-3", -1.5e-3},
      {"0.5", 0.5},
      {"inf", infinity},
      {"+inf", infinity},
      {"-inf", -infinity},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.text);
    auto result = parse(std::string("x = ") + c.text);
    ASSERT_TRUE(result.has_value()) << result.error().description();
    std::optional<double> number = child(*result, "x").value.numberValue();
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, c.number);
  }

  // NaN is unequal to itself, so these spellings can't join the table above, whose loop compares
  // with EXPECT_EQ.
  for (const char* text : {"nan", "+nan", "-nan"}) {
    SCOPED_TRACE(text);
    auto result = parse(std::string("x = ") + text);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::isnan(*child(*result, "x").value.numberValue()));
  }

  // Dates and times become strings holding the source text unchanged. The first one contains a
  // space, so a value doesn't simply end at the first blank.
  for (const char* text :
       {"1979-05-27 07:32:00", "1979-05-27T07:32:00.999-07:00", "1979-05-27", "07:32:00", "07:32:00.5"}) {
    SCOPED_TRACE(text);
    auto result = parse(std::string("d = ") + text);
    ASSERT_TRUE(result.has_value()) << result.error().description();
    EXPECT_EQ(child(*result, "d").value, Value::string(text));
  }

  // Each of these comes close to an accepted form: ".5" fails although "5." passes, and "07:32"
  // fails for want of seconds. The message quotes the whole text and the position is its start,
  // column 5, not the character that spoils it.
  for (const char* text : {"1__0", "_1",  "1_", "0x",  "0x_",   "0xG", "0b102",    "0o8",   "01",      "-01", "00",
                           ".5",   "+.5", "1e", "1e+", "1.2.3", "+-1", "infinity", "07:32", "1979-05", "TRUE"}) {
    SCOPED_TRACE(text);
    auto result = parse(std::string("x = ") + text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "\"" + std::string(text) + "\" isn't a valid value. Strings need quotes");
    EXPECT_EQ(result.error().location, (SourceLocation{1, 5}));
  }

  // A long unquoted value is quoted only by its start: it may be a pasted token.
  struct Long {
    const char* text;
    const char* message;
  };
  // The 12-character word is quoted in full, while the 18-character number is cut to its first
  // eight characters and an ellipsis. That number is one more than the largest signed 64-bit
  // integer, so it is refused where 0x7FFFFFFFFFFFFFFF is accepted.
  for (const Long& c : {Long{"0x8000000000000000", "\"0x800000\u2026\" isn't a valid value. Strings need quotes"},
                        Long{"abcdefghijkl", "\"abcdefghijkl\" isn't a valid value. Strings need quotes"},
                        Long{"wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY",
                             "\"wJalrXUt\u2026\" isn't a valid value. Strings need quotes"}}) {
    SCOPED_TRACE(c.text);
    auto result = parse(std::string("token = ") + c.text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(TOMLParser, BuildsTheTree) {
  // Several cases depend on order. [a.b] creates a on the way, and a later [a] may still define it
  // once. A path that meets an array of tables continues in its last element, so the second [x.y]
  // fills the second x. Arrays allow a trailing comma and line breaks between elements, while an
  // inline table spans lines only inside a multi-line string.
  expectTrees({
      {"empty text", "", "{}"},
      {"only comments and blank lines", "# a\n\n   \t# b\r\n", "{}"},
      {"booleans", "t = true\nf = false", "{\"f\":false,\"t\":true}"},
      {"dotted keys", "a.b.c = 1\na.d = 2", "{\"a\":{\"b\":{\"c\":1},\"d\":2}}"},
      {"quoted key parts", "\"a.b\".'' = 1", "{\"a.b\":{\"\":1}}"},
      {"header then its parent", "[a.b]\nc = 1\n[a]\nd = 2", "{\"a\":{\"b\":{\"c\":1},\"d\":2}}"},
      {"arrays of tables", "[[x]]\na = 1\n[[x]]\na = 2", "{\"x\":[{\"a\":1},{\"a\":2}]}"},
      {"sub-table goes to the last element", "[[x]]\n[x.y]\nz = 1\n[[x]]\n[x.y]\nz = 2",
       "{\"x\":[{\"y\":{\"z\":1}},{\"y\":{\"z\":2}}]}"},
      {"dotted key through an array of tables", "[[t.a]]\n[t]\na.b = 1", "{\"t\":{\"a\":[{\"b\":1}]}}"},
      {"mixed array over lines", "x = [\n  1, # one\n  'two',\n  [3, [],],\n  { a = 4 },\n]\n",
       "{\"x\":[1,\"two\",[3,[]],{\"a\":4}]}"},
      {"inline tables", "x = { a = 1, b.c = 'd', e = {} }", "{\"x\":{\"a\":1,\"b\":{\"c\":\"d\"},\"e\":{}}}"},
      {"multi-line string inside an inline table", "x = { s = \"\"\"a\nb\"\"\" }", "{\"x\":{\"s\":\"a\\nb\"}}"},
      {"CR LF line ends", "a = 1\r\n[t]\r\nb = 2\r\n", "{\"a\":1,\"t\":{\"b\":2}}"},
  });
}

TEST(TOMLParser, PlacesKeysAndValues) {
  auto result = parse(
      "\xEF\xBB\xBF"
      "a.b.c = 1\n[t.u]\n[t]\nv = [1, {w = 2}]\n[[x]]\n[[x]]\n");
  ASSERT_TRUE(result.has_value()) << result.error().description();
  const Node& root = *result;
  EXPECT_EQ(root.location(), (SourceLocation{1, 1}));
  EXPECT_EQ(keysOf(root), (std::vector<std::string>{"a", "t", "x"}));

  const Node& a = child(root, "a");
  const Node& b = child(a, "b");
  EXPECT_EQ(a.location(), (SourceLocation{1, 1}));
  // A table made by a dotted key is placed at its own key part, so b is at column 3 of "a.b.c =
  // 1". The last part differs: its key is at 5, but its node is the value, at 9.
  EXPECT_EQ(b.location(), (SourceLocation{1, 3}));
  EXPECT_EQ((*b.value.objectMembers())[0].keyLocation(), (SourceLocation{1, 5}));
  EXPECT_EQ(child(b, "c").location(), (SourceLocation{1, 9}));

  // [t.u] created t at its key part; naming it later keeps that place, and
  // its keys stay in first-defined order.
  const Node& t = child(root, "t");
  EXPECT_EQ(t.location(), (SourceLocation{2, 2}));
  // The table a header names is placed at the opening bracket, column 1, whereas t, created on the
  // way to it, is at its key part in column 2.
  EXPECT_EQ(child(t, "u").location(), (SourceLocation{2, 1}));
  EXPECT_EQ(keysOf(t), (std::vector<std::string>{"u", "v"}));
  const Node& v = child(t, "v");
  EXPECT_EQ(v.location(), (SourceLocation{4, 5}));
  // Columns run on inside nested values: in "v = [1, {w = 2}]" the inline table opens at 9 and its
  // value 2 is at 14.
  EXPECT_EQ((*v.value.arrayElements())[1].location(), (SourceLocation{4, 9}));
  EXPECT_EQ(child((*v.value.arrayElements())[1], "w").location(), (SourceLocation{4, 14}));

  // Index 2 is x because members keep the order in which they were first defined: a, t, x.
  const Member& xMember = (*root.value.objectMembers())[2];
  EXPECT_EQ(xMember.keyLocation(), (SourceLocation{5, 3}));
  EXPECT_EQ(xMember.value.location(), (SourceLocation{5, 1}));
  const Value::Elements elements = *xMember.value.value.arrayElements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].location(), (SourceLocation{5, 1}));
  EXPECT_EQ(elements[1].location(), (SourceLocation{6, 1}));
}

TEST(TOMLParser, StopsNestingAt512Levels) {
  // The root is level 0; a value of a top-level key is level 1, so 511
  // brackets reach the deepest level and the 512th goes too deep.
  expectTrees({
      {"511 arrays", "x = " + repeated("[", 511) + repeated("]", 511),
       "{\"x\":" + repeated("[", 511) + repeated("]", 511) + "}"},
  });
  // 510 opening pieces plus the innermost {} make 511 tables, the last depth allowed. That table
  // must stay empty, since a key in it would be at level 512.
  auto deepest = parse("x = " + repeated("{a = ", 510) + "{}" + repeated("}", 510));
  ASSERT_TRUE(deepest.has_value()) << deepest.error().description();
  EXPECT_TRUE(parse(dottedPath(511) + " = 1").has_value());
  EXPECT_TRUE(parse("[" + dottedPath(511) + "]").has_value());
  // The limit is 510 parts here, not 511, because the array takes the level of the last part and
  // its first element takes one more.
  EXPECT_TRUE(parse("[[" + dottedPath(510) + "]]").has_value());
  // Levels of the header and of the key below it add up: 300 + 211 = 511.
  EXPECT_TRUE(parse("[" + dottedPath(300) + "]\n" + dottedPath(211) + " = 1").has_value());

  // Far deeper than the limit, so that a parser which recursed to the end before it complained
  // would risk running out of stack. The expected columns match those of the cases just one level
  // too deep.
  const int deep = 100000;
  // Each column is that of the first item at level 512. Brackets start at column 5, so the 512th
  // is at 5 + 511 = 516. The piece "{a = " has five characters, so the 511th brace is at 5 + 5 *
  // 510 = 2555 and its key, one level further down, at 2556. In the mixed case each six-character
  // piece adds two levels: 255 pieces reach 510, the next bracket is 511 and the brace after it,
  // at 5 + 6 * 255 + 1 = 1536, is too deep.
  expectErrors({
      {"512 arrays", "x = " + repeated("[", 512) + repeated("]", 512), "Nesting is too deep", 1, 5 + 511},
      {"key inside the deepest inline table", "x = " + repeated("{a = ", 511) + "{}" + repeated("}", 511),
       "Nesting is too deep", 1, 5 + 5 * 510 + 1},
      {"512 dotted key parts", dottedPath(512) + " = 1", "Nesting is too deep", 1, 1 + 2 * 511},
      {"512 header parts", "[" + dottedPath(512) + "]", "Nesting is too deep", 1, 2 + 2 * 511},
      {"array of tables below the deepest level", "[[" + dottedPath(511) + "]]", "Nesting is too deep", 1, 3 + 2 * 510},
      {"key below a deep header", "[" + dottedPath(300) + "]\n" + dottedPath(212) + " = 1", "Nesting is too deep", 2,
       1 + 2 * 211},
      {"array below a deep key", dottedPath(510) + " = [[1]]", "Nesting is too deep", 1, 2 * 510 + 5},
      {"path through an array of tables", "[[a]]\n[" + dottedPath(511) + "]", "Nesting is too deep", 2, 2 + 2 * 510},
      {"arrays 100,000 deep", "x = " + repeated("[", deep), "Nesting is too deep", 1, 5 + 511},
      {"inline tables 100,000 deep", "x = " + repeated("{a = ", deep), "Nesting is too deep", 1, 5 + 5 * 510 + 1},
      {"mixed 100,000 deep", "x = " + repeated("[{a = ", deep), "Nesting is too deep", 1, 5 + 6 * 255 + 1},
      {"dotted key 100,000 parts", dottedPath(deep) + " = 1", "Nesting is too deep", 1, 1 + 2 * 511},
      {"header 100,000 parts", "[" + dottedPath(deep) + "]", "Nesting is too deep", 1, 2 + 2 * 511},
  });
}

TEST(TOMLParser, FindsRepeatedKeysInLargeTables) {
  auto keys = [](int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
      text += "k" + std::to_string(index) + " = " + std::to_string(index) + "\n";
    }
    return text;
  };
  // Comparing each new key with all earlier ones would take about 1.25 billion comparisons at this
  // size, so a slow duplicate check shows up as a slow test.
  auto result = parse(keys(50000));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->value.objectMembers()->size(), 50000u);
  EXPECT_EQ((*result->value.objectMembers())[49999].key(), "k49999");
  EXPECT_EQ(child(*result, "k1234").value, Value::number(1234));

  // Large enough that keys are found through the table's index.
  const std::string text = keys(5000);
  expectErrors({
      {"repeated first key", text + "k0 = 1", "Key \"k0\" is defined more than once", 5001, 1},
      {"canonically equal key", text + "\"\xC3\xA9\" = 1\n\"e\xCC\x81\" = 2",
       "Key \"e\xCC\x81\" is defined more than once", 5002, 1},
      {"header for a key of a large table", text + "[k777]",
       "Key \"k777\" already has a value; it can't also be a table", 5001, 1},
  });
}

TEST(TOMLParser, SurvivesBytesThatAreNotUTF8) {
  const std::string inputs[] = {
      "x = \"\xFF\xFE\"",
      "\"\xC3\" = '\x80'",
      "x = \"\xE2\x82\"\ny = 1 \xF0",
      "[\"\xED\xA0\x80\"]\n\"\xED\xA0\x80\" = 1",
      "x = \"\\\xFF\"",
  };
  // Whether these inputs are accepted is left open. The loop requires only that parsing returns
  // and that a refusal carries a message.
  for (const std::string& input : inputs) {
    auto result = parse(input);
    if (!result) {
      EXPECT_FALSE(result.error().message.empty());
    }
  }
  // The stray byte 0xFF is shown as the character U+00FF, C3 BF in UTF-8, which keeps the message
  // itself well formed.
  auto result = parse("x = \"\\\xFF\"");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "Invalid escape '\\\xC3\xBF' in string. Use a literal 'string' for Windows paths and regexes");
}

}  // namespace
}  // namespace lanternwick
