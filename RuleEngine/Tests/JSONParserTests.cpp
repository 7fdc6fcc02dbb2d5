/*
 * Checks a JSON parser by its whole result: the tree with a line and column on each key and value,
 * or the error with its message and place. `layout` turns a tree into a single line of text, so
 * that one string comparison covers values, order and positions. Two shared parsers are used, one
 * that refuses comments and trailing commas and one that allows them. Further tests cover number
 * rounding, escapes, the nesting limit and bytes that aren't valid UTF-8, and the last compares
 * two ways of moving a `ByteCursor`.
 */
#include "RuleEngine/Document/ByteCursor.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace lanternwick {
namespace {

const JSONParser strict{.allowComments = false};
const JSONParser jsonc{.allowComments = true};

// Every key and value of a tree with its position, in document order:
// containers as "{" or "[", keys quoted, scalars as their JSON text.
void appendLayout(const Node& node, std::string& out) {
  // `out` is empty only for the root, so later entries get a space in front and the first does
  // not.
  if (!out.empty()) out.push_back(' ');
  // The accessors double as type tests: an empty container still gives a list, so "[{}]" is
  // written as "[@1:1 {@1:2", and only scalars reach the last branch. Closing brackets aren't
  // written.
  if (const auto members = node.value.objectMembers()) {
    out += "{@" + node.location().description();
    for (const Member& member : *members) {
      // The key's bytes are copied without escaping, so a quote inside a key would show bare.
      // Scalars go through `jsonText()`, which writes a line feed as `\n`.
      out += " \"" + std::string(member.key()) + "\"@" + member.keyLocation().description();
      appendLayout(member.value, out);
    }
  } else if (const auto elements = node.value.arrayElements()) {
    out += "[@" + node.location().description();
    for (const Node& element : *elements) appendLayout(element, out);
  } else {
    out += node.value.jsonText() + "@" + node.location().description();
  }
}

std::string layout(const Node& node) {
  std::string out;
  appendLayout(node, out);
  return out;
}

TEST(JSONParser, RecordsPositionsOfEveryKeyAndValue) {
  struct Case {
    const char* name;
    std::string text;
    std::string layout;
  };
  // CR LF counts as one line end, and two members with the same key are both kept. Numbers appear
  // as the parsed value, not as typed, hence -150 for "-1.5e2".
  const Case cases[] = {
      {"single line", R"({"a": [1, true, null], "b": "x"})",
       R"({@1:1 "a"@1:2 [@1:7 1@1:8 true@1:11 null@1:17 "b"@1:24 "x"@1:29)"},
      {"byte-order mark is not a column", "\xEF\xBB\xBF{\"a\":1}", R"({@1:1 "a"@1:2 1@1:6)"},
      {"CR LF line ends", "{\r\n  \"a\": 1,\r\n  \"b\": [true]\r\n}", R"({@1:1 "a"@2:3 1@2:8 "b"@3:3 [@3:8 true@3:9)"},
      {"two-byte letter is one column", "{\"\xC3\xA9\":\"x\"}", "{@1:1 \"\xC3\xA9\"@1:2 \"x\"@1:6"},
      {"letter and combining mark are two columns", "[\"e\xCC\x81\",7]", "[@1:1 \"e\xCC\x81\"@1:2 7@1:7"},
      {"four-byte emoji is one column", "[\"\xF0\x9F\x98\x80\",2]", "[@1:1 \"\xF0\x9F\x98\x80\"@1:2 2@1:6"},
      {"tab is one column", "[\t1]", "[@1:1 1@1:3"},
      {"escapes count as written", R"(["\u00e9\n", 3])", R"([@1:1 "é\n"@1:2 3@1:14)"},
      {"leading blank lines", "\n\n  -1.5e2", "-150@3:3"},
      {"duplicate keys stay in order", R"({"a":1,"a":2})", R"({@1:1 "a"@1:2 1@1:6 "a"@1:8 2@1:12)"},
      {"empty containers", "[{}, []]", "[@1:1 {@1:2 [@1:6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = strict.parse(c.text);
    // The streamed message is evaluated only when the check fails, so `error()` isn't read from a
    // successful result.
    ASSERT_TRUE(node.has_value()) << node.error().description();
    EXPECT_EQ(layout(*node), c.layout);
  }
}

TEST(JSONParser, CommentsAdvancePositionsLikeOtherText) {
  auto node = jsonc.parse("// about \xC3\xA9\n/* one\n two \xC3\xA9 */ [1, /* x */ 2] // end");
  ASSERT_TRUE(node.has_value()) << node.error().description();
  EXPECT_EQ(layout(*node), "[@3:11 1@3:12 2@3:23");
}

// Each text goes through both parsers, so a row shows that the option alone decides between
// success and refusal. A trailing comma is reported at the closing bracket, "[1,]" at column 4,
// while a comment is reported at its first slash.
TEST(JSONParser, AcceptsCommentsAndTrailingCommasOnlyInJSONC) {
  struct Case {
    const char* text;
    const char* jsonText;  // the JSONC result
    ParseError strictError;
  };
  const Case cases[] = {
      {"[1,]", "[1]", {"Trailing comma before ']'", {1, 4}}},
      {"{\"a\":1,\n}", "{\"a\":1}", {"Trailing comma before '}'", {2, 1}}},
      {"[[1,],]", "[[1]]", {"Trailing comma before ']'", {1, 5}}},
      {"// note\n1", "1", {"Comments aren't allowed in JSON", {1, 1}}},
      {"[1, // note\n2]", "[1,2]", {"Comments aren't allowed in JSON", {1, 5}}},
      {"1 // a comment that ends the text", "1", {"Comments aren't allowed in JSON", {1, 3}}},
      {"{/* a */\"k\"/* b */:/* c */true/* d */}", "{\"k\":true}", {"Comments aren't allowed in JSON", {1, 2}}},
      {"/**/null", "null", {"Comments aren't allowed in JSON", {1, 1}}},
      {"/* a ** b */ \"s\"", "\"s\"", {"Comments aren't allowed in JSON", {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lenient = jsonc.parse(c.text);
    ASSERT_TRUE(lenient.has_value()) << lenient.error().description();
    EXPECT_EQ(lenient->value.jsonText(), c.jsonText);
    auto refused = strict.parse(c.text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.strictError);
  }
}

TEST(JSONParser, ReadsNumbersAsNearestDouble) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double number;
  };
  // Numbers too large become infinity and those too small become zero with the sign kept, without
  // an error. The size can't be judged from the exponent alone: "0.0000001e400" is 1e393 and still
  // overflows, while "10000e-328" is 1e-324, under half of the smallest positive double, and
  // rounds to zero. 9007199254740993 is 2^53 + 1, midway between 2^53 and 2^53 + 2, and goes to
  // the even one.
  const Case cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.0e0", -0.0},
      {"1.5", 1.5},
      {"-2.25e2", -225.0},
      {"1E3", 1000.0},
      {"1e+2", 100.0},
      {"1e-2", 0.01},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},  // halfway: ties to even
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1.8e308", infinity},
      {"0.0000001e400", infinity},
      {"123e99999999999999999999999", infinity},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"10000e-328", 0.0},
      {"0.00001e-320", 0.0},
      {"1e-99999999999999999999999", 0.0},
      {"0e99999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto node = strict.parse(c.text);
    ASSERT_TRUE(node.has_value()) << node.error().description();
    std::optional<double> number = node->value.numberValue();
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, c.number);
    // -0.0 equals 0.0 under `==`, so only the sign bit tells "-0" from "0".
    EXPECT_EQ(std::signbit(*number), std::signbit(c.number));
  }
}

TEST(JSONParser, DecodesEscapes) {
  struct Case {
    const char* text;
    std::string decoded;
  };
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u00C9")", "\xC3\xA9\xC3\x89"},
      {R"("a\u0041b")", "aAb"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d")", "\xEF\xBF\xBD"},
      {R"("\ude00x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"("\ud800\n")", "\xEF\xBF\xBD\n"},
      {"\"\x7F raw delete\"", "\x7F raw delete"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto node = strict.parse(c.text);
    ASSERT_TRUE(node.has_value()) << node.error().description();
    ASSERT_TRUE(node->value.stringValue().has_value());
    EXPECT_EQ(*node->value.stringValue(), c.decoded);
  }
}

TEST(JSONParser, ReportsEveryProblemWithItsPlace) {
  struct Case {
    const char* name;
    bool allowComments;
    std::string text;
    // Compared word for word. Keys are shown decoded, while an invalid escape is shown by its
    // first byte taken as a code point: 0xC3 appears as U+00C3, written as the bytes C3 83.
    std::string message;
    int64_t line;
    int64_t column;
  };
  const Case cases[] = {
      {"empty text", false, "", "The file is empty; expected a JSON value", 1, 1},
      {"only blanks", false, " \t ", "The file is empty; expected a JSON value", 1, 4},
      {"only line feeds", false, "\n\n", "The file is empty; expected a JSON value", 3, 1},
      {"only a byte-order mark", false, "\xEF\xBB\xBF", "The file is empty; expected a JSON value", 1, 1},
      {"only a comment", true, "// nothing", "The file is empty; expected a JSON value", 1, 11},

      {"second value", false, "1 2", "Unexpected '2' after the end of the JSON value", 1, 3},
      {"literal run on", false, "truex", "Unexpected 'x' after the end of the JSON value", 1, 5},
      {"number run on", false, "1x", "Unexpected 'x' after the end of the JSON value", 1, 2},
      {"extra bracket", false, "{}\n}", "Unexpected '}' after the end of the JSON value", 2, 1},

      {"strict comment", false, "// c\n1", "Comments aren't allowed in JSON", 1, 1},
      {"lone slash", true, "/", "Comments aren't allowed in JSON", 1, 1},
      {"slash and letter", true, "[1 /x]", "Comments aren't allowed in JSON", 1, 4},
      {"unclosed block comment", true, "[1] /* a\n b", "Comment is never closed", 1, 5},
      {"slash star slash does not close", true, "[1, /*/ 2]", "Comment is never closed", 1, 5},

      {"lone bracket", false, "[", "Unexpected end of file; expected a value", 1, 2},
      {"member without value", false, "{\"a\":", "Unexpected end of file; expected a value", 1, 6},

      {"single-quoted value", false, "'a'", "Strings must use double quotes", 1, 1},
      {"single-quoted element", false, "[1, 'a']", "Strings must use double quotes", 1, 5},

      {"plus sign", false, "+1", "Unexpected '+'; expected a value", 1, 1},
      {"leading full stop", false, ".5", "Unexpected '.'; expected a value", 1, 1},
      {"NaN", false, "NaN", "Unexpected 'N'; expected a value", 1, 1},
      {"Infinity", false, "Infinity", "Unexpected 'I'; expected a value", 1, 1},
      {"literals are case-sensitive", false, "True", "Unexpected 'T'; expected a value", 1, 1},
      {"cut literal", false, "[tru]", "Unexpected 't'; expected a value", 1, 2},
      {"misspelt null", false, "nul", "Unexpected 'n'; expected a value", 1, 1},
      {"non-ASCII letter", false, "\xC3\xA9", "Unexpected byte 0xc3; expected a value", 1, 1},
      {"control byte", false, "\x01", "Unexpected byte 0x1; expected a value", 1, 1},
      {"closing bracket", false, "]", "Unexpected ']'; expected a value", 1, 1},
      {"lone comma in JSONC array", true, "[,]", "Unexpected ','; expected a value", 1, 2},
      {"double comma", true, "[1,,]", "Unexpected ','; expected a value", 1, 4},

      {"lone curly bracket", false, "{", "Expected a quoted key but found end of file", 1, 2},
      {"end after comma", false, "{\"a\":1,\n", "Expected a quoted key but found end of file", 2, 1},
      {"single-quoted key", false, "{'a':1}", "Expected a quoted key but found '''", 1, 2},
      {"bare key", false, "{a:1}", "Expected a quoted key but found 'a'", 1, 2},
      {"lone comma in JSONC object", true, "{,}", "Expected a quoted key but found ','", 1, 2},

      {"strict trailing comma in object", false, "{\"a\":1,}", "Trailing comma before '}'", 1, 8},

      {"missing colon", false, "{\"a\" 1}", "Expected ':' after key \"a\"", 1, 6},
      {"end after key", false, "{\"a\"", "Expected ':' after key \"a\"", 1, 5},
      {"key shown decoded", false, "{\"a\\\"\\u00e9\" 1}", "Expected ':' after key \"a\"\xC3\xA9\"", 1, 14},

      {"unclosed object", false, "{\"a\":1", "Object is never closed; expected '}'", 1, 1},
      {"unclosed inner object", false, "[\n {\"a\":1 ", "Object is never closed; expected '}'", 2, 2},

      {"missing comma in object", false, "{\"a\":1 \"b\":2}", "Expected ',' or '}' but found '\"'. Is a comma missing?",
       1, 8},
      {"missing comma across lines", false, "{\"a\":1\n\"b\":2}",
       "Expected ',' or '}' but found '\"'. Is a comma missing?", 2, 1},

      {"unclosed array", false, "[1", "Array is never closed; expected ']'", 1, 1},
      {"unclosed array after comma", false, "[1,", "Unexpected end of file; expected a value", 1, 4},
      {"missing comma in array", false, "[1 2]", "Expected ',' or ']' but found '2'. Is a comma missing?", 1, 4},
      {"wrong closer", false, "[1}", "Expected ',' or ']' but found '}'. Is a comma missing?", 1, 3},
      {"non-ASCII after element", false, "[1 \xC3\xA9]", "Expected ',' or ']' but found byte 0xc3. Is a comma missing?",
       1, 4},

      {"strict trailing comma in array", false, "[1,]", "Trailing comma before ']'", 1, 4},

      {"unclosed string", false, "[\"abc", "String is never closed", 1, 2},
      {"backslash at the end", false, "\"abc\\", "String is never closed", 1, 1},
      {"line feed in string", false, "\"ab\ncd\"", "String is never closed before the end of the line", 1, 1},
      {"carriage return in string", false, "[\n\"ab\rcd\"]", "String is never closed before the end of the line", 2, 1},

      {"tab in string", false, "\"a\tb\"", "Control character in string; escape it", 1, 3},
      {"control byte in key", false, "{\"\xC3\xA9\x1F\":1}", "Control character in string; escape it", 1, 4},

      {"unknown escape", false, "\"\\x\"", "Invalid escape '\\x' in string", 1, 2},
      {"escaped single quote", false, "\"\\'\"", "Invalid escape '\\'' in string", 1, 2},
      {"escaped letter shows its first byte", false, "\"\\\xC3\xA9\"", "Invalid escape '\\\xC3\x83' in string", 1, 2},
      {"escaped line break", false, "\"\\\n\"", "Invalid escape '\\\n' in string", 1, 2},

      {"short unicode escape", false, "\"\\u12\"", "Invalid \\u escape; expected four hex digits", 1, 2},
      {"unicode escape at the end", false, "\"\\u12", "Invalid \\u escape; expected four hex digits", 1, 2},
      {"non-hex digit", false, "\"\\uG000\"", "Invalid \\u escape; expected four hex digits", 1, 2},
      {"bad second half of a pair", false, "\"x\\ud83d\\u12\"", "Invalid \\u escape; expected four hex digits", 1, 3},

      {"minus alone", false, "-", "Invalid number", 1, 1},
      {"minus and letter", false, "[-a]", "Invalid number", 1, 2},
      {"leading zero", false, "01", "Numbers can't have leading zeros", 1, 1},
      {"negative leading zero", false, "[\"\xC3\xA9\", -01]", "Numbers can't have leading zeros", 1, 7},
      {"full stop without digits", false, "1.", "Invalid number; expected digits after '.'", 1, 1},
      {"full stop before exponent", false, "1.e5", "Invalid number; expected digits after '.'", 1, 1},
      {"exponent without digits", false, "1e", "Invalid number exponent", 1, 1},
      {"exponent sign without digits", false, "-1e+", "Invalid number exponent", 1, 1},
      {"exponent sign and letter", false, "[2E-x]", "Invalid number exponent", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = JSONParser{.allowComments = c.allowComments}.parse(c.text);
    ASSERT_FALSE(node.has_value()) << layout(*node);
    EXPECT_EQ(node.error().message, c.message);
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // an argument.
    EXPECT_EQ(node.error().location, (SourceLocation{c.line, c.column}));
  }
}

TEST(JSONParser, ErrorDescriptionNamesLineAndColumn) {
  auto node = strict.parse("{\n  \"a\": 1,\n  \"b\" 2\n}");
  ASSERT_FALSE(node.has_value());
  // The place is where the colon was expected, not the key's: two blanks, `"b"` in columns 3 to 5
  // and another blank put the 2 at column 7.
  EXPECT_EQ(node.error().description(), "line 3, column 7: Expected ':' after key \"b\"");
}

// Repeats `open` and `close` around `inner`: depth 2 with "[", "1" and "]" gives "[[1]]". A longer
// opener moves `inner` further right, which expected columns must account for.
std::string nested(int depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (int level = 0; level < depth; ++level) text += open;
  text += inner;
  for (int level = 0; level < depth; ++level) text += close;
  return text;
}

// Scalars count as a level too, so the innermost of 512 arrays must stay empty: a number or string
// in it is level 513. The error stands at the value that goes too deep.
TEST(JSONParser, LimitsNestingTo512Levels) {
  auto deepest = strict.parse(nested(512, "[", "", "]"));
  ASSERT_TRUE(deepest.has_value()) << deepest.error().description();
  // Copying, comparing and writing the deepest tree must not exhaust the stack.
  Node copy = *deepest;
  EXPECT_EQ(copy, *deepest);
  EXPECT_EQ(copy.value.jsonText(), nested(512, "[", "", "]"));

  auto objects = strict.parse(nested(512, "{\"a\":", "{}", "}"));
  ASSERT_FALSE(objects.has_value());  // 513 objects
  // The opener `{"a":` has five characters, so the inner "{}" starts at 5 * 512 + 1 = 2561. With
  // 511 openers it is object 512 and still fits.
  EXPECT_EQ(objects.error(), (ParseError{"Nesting is too deep", {1, 5 * 512 + 1}}));
  EXPECT_TRUE(strict.parse(nested(511, "{\"a\":", "{}", "}")).has_value());

  struct Case {
    const char* name;
    std::string text;
    int64_t column;
  };
  const Case cases[] = {
      {"513 arrays", nested(513, "[", "", "]"), 513},
      {"a number inside 512 arrays", nested(512, "[", "1", "]"), 513},
      {"a string inside 512 arrays", nested(512, "[", "\"s\"", "]"), 513},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const JSONParser& parser : {strict, jsonc}) {
      auto node = parser.parse(c.text);
      ASSERT_FALSE(node.has_value());
      EXPECT_EQ(node.error(), (ParseError{"Nesting is too deep", {1, c.column}}));
    }
  }
}

// Ill-formed bytes in a string are kept as they are, unlike a lone surrogate escape, which turns
// into U+FFFD. Bytes 0x80 to 0xBF take no column even without a lead byte. So "\xFF\xFE" takes two
// columns and pushes the 1 to column 8, while "\x80\x80" takes none and leaves it at 6.
TEST(JSONParser, KeepsInvalidUTF8WithoutHarm) {
  struct Case {
    const char* name;
    std::string text;
    std::string layout;
  };
  const Case cases[] = {
      {"stray bytes in a string", "[\"\xFF\xFE\", 1]", "[@1:1 \"\xFF\xFE\"@1:2 1@1:8"},
      {"continuation bytes take no column", "[\"\x80\x80\", 1]", "[@1:1 \"\x80\x80\"@1:2 1@1:6"},
      {"cut sequence before the quote", "{\"\xE2\x82\":0}", "{@1:1 \"\xE2\x82\"@1:2 0@1:6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = strict.parse(c.text);
    ASSERT_TRUE(node.has_value()) << node.error().description();
    EXPECT_EQ(layout(*node), c.layout);
  }
  // Outside a string an ill-formed byte is an error, named by its value, at the column where the
  // element was due.
  auto cut = strict.parse("[\"a\", \xF0\x9F");
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error(), (ParseError{"Unexpected byte 0xf0; expected a value", {1, 7}}));
}

TEST(ByteCursor, AdvanceWithinLineCountsLikeAdvancingByteByByte) {
  const std::string texts[] = {"plain ascii", "caf\xC3\xA9 e\xCC\x81 \xF0\x9F\x98\x80", "\x80\x80\xFF\t\r", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Runs past the end of the text on purpose: after the first step, counts above size - 1 ask
    // for more bytes than remain, and both cursors must stop at the same offset.
    for (std::size_t count = 0; count <= text.size() + 2; ++count) {
      ByteCursor bulk(text);
      ByteCursor single(text);
      // Both cursors take one ordinary step first, so the bulk move starts in the middle of a
      // line, and in the text that begins with "\x80\x80" right before a continuation byte. For
      // the empty text this is already a step at the end.
      bulk.advance();
      single.advance();
      bulk.advanceWithinLine(count);
      single.advanceBy(count);
      EXPECT_EQ(bulk.offset(), single.offset());
      EXPECT_EQ(bulk.location(), single.location());
    }
  }
}

}  // namespace
}  // namespace lanternwick
