/*
 * Turns JSON values into text and compares it byte for byte with expected strings, then parses
 * text back to see whether the values survive. Values come from the make helpers, go through
 * writeJSON in compact or pretty style, and return through JSONParser. Parsed values carry their
 * own locations and built ones default locations, so sameValues compares trees without them. The
 * integer test adds decodeJSON and encodeJSON, where a 64-bit number could lose digits.
 */
#include "RuleEngine/Document/JSONDecoding.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace lanternwick {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Equal values whatever their locations; numbers compare bit for bit, except
// that both zeros are one.
bool sameValues(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::object: {
      const auto left = *a.objectMembers();
      const auto right = *b.objectMembers();
      if (left.size() != right.size()) return false;
      for (std::size_t index = 0; index < left.size(); ++index) {
        // Members are matched by position, so order counts: {"a":1,"b":2} differs from
        // {"b":2,"a":1}.
        if (left[index].key() != right[index].key()) return false;
        if (!sameValues(left[index].value.value, right[index].value.value)) return false;
      }
      return true;
    }
    case Value::Kind::array: {
      const auto& left = *a.arrayElements();
      const auto& right = *b.arrayElements();
      if (left.size() != right.size()) return false;
      for (std::size_t index = 0; index < left.size(); ++index) {
        if (!sameValues(left[index].value, right[index].value)) return false;
      }
      return true;
    }
    case Value::Kind::string: return *a.stringValue() == *b.stringValue();
    case Value::Kind::number: {
      double x = *a.numberValue();
      double y = *b.numberValue();
      // The writer turns -0.0 into "0", which reads back as +0.0, so the two zeros must pass as
      // equal although their sign bits differ.
      return x == 0 ? y == 0 : std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Value::Kind::boolean: return a.boolValue() == b.boolValue();
    case Value::Kind::null: return true;
  }
  return false;
}

TEST(JSONWriter, WritesCompactStandardJSON) {
  struct Case {
    const char* name;
    Value value;
    std::string text;
  };
  // The byte strings are split after \xFF and \xBD because a following b would be read as one more
  // hex digit. The NUL is added with + '\0' because building a string from a literal stops at the
  // first NUL. JSON can't express the infinities and NaN, so null is expected.
  const Case cases[] = {
      {"members in stored order, repeats kept",
       makeObject({{"b", Value::number(1)}, {"a", Value::boolean(false)}, {"b", Value::null()}}),
       R"({"b":1,"a":false,"b":null})"},
      {"nested containers", makeObject({{"list", makeArray({Value::number(1), makeObject({}), makeArray({})})}}),
       R"({"list":[1,{},[]]})"},
      {"quote and backslash", Value::string("say \"hi\" \\ bye"), R"("say \"hi\" \\ bye")"},
      {"control characters", Value::string(std::string("a\nb\tc\rd\x01\x1F") + '\0'),
       R"("a\u000ab\u0009c\u000dd\u0001\u001f\u0000")"},
      {"other characters as they are", Value::string("/ \x7F caf\xC3\xA9 \xF0\x9F\x98\x80"),
       "\"/ \x7F caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"ill-formed UTF-8 repaired",
       Value::string("a\xFF"
                     "b\xC3"),
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"ill-formed key repaired", makeObject({{"\x80", Value::number(0)}}), "{\"\xEF\xBF\xBD\":0}"},
      {"integer", Value::number(3.0), "3"},
      {"negative zero", Value::number(-0.0), "0"},
      {"large integer", Value::number(999999999999999.0), "999999999999999"},
      {"fraction", Value::number(-2.25), "-2.25"},
      {"shortest text", Value::number(0.1), "0.1"},
      {"exponent", Value::number(1e15), "1e+15"},
      {"small exponent", Value::number(1.5e-7), "1.5e-07"},
      {"infinity", Value::number(infinity), "null"},
      {"negative infinity", Value::number(-infinity), "null"},
      {"not a number", Value::number(std::nan("")), "null"},
      {"literals", makeArray({Value::boolean(true), Value::boolean(false), Value::null()}), "[true,false,null]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writeJSON(c.value), c.text);
    // The expected text is parsed too, so a table entry that isn't valid JSON fails even when the
    // writer agrees with it. The streamed message is evaluated only on failure, so error() isn't
    // called on a good result.
    auto parsed = JSONParser{}.parse(c.text);
    EXPECT_TRUE(parsed.has_value()) << parsed.error().description();
  }
}

// Each level adds two spaces, but an empty object or array stays on its line. Member "k" sits four
// levels deep and so starts after eight spaces.
TEST(JSONWriter, PrettyPrintsWithTwoSpacesAndFinalLineFeed) {
  Value value = makeObject({
      {"name", Value::string("x")},
      {"args", makeStringArray({"-y", "server"})},
      {"env", makeObject({})},
      {"nested", makeObject({{"list", makeArray({})}, {"deep", makeArray({makeObject({{"k", Value::number(1)}})})}})},
  });
  EXPECT_EQ(writeJSON(value, JSONStyle::pretty),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"args\": [\n"
            "    \"-y\",\n"
            "    \"server\"\n"
            "  ],\n"
            "  \"env\": {},\n"
            "  \"nested\": {\n"
            "    \"list\": [],\n"
            "    \"deep\": [\n"
            "      {\n"
            "        \"k\": 1\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}\n");
  // The final line feed belongs to the document, not to a closing bracket, so a lone number gets
  // it as well.
  EXPECT_EQ(writeJSON(Value::number(1), JSONStyle::pretty), "1\n");
  EXPECT_EQ(writeJSON(makeArray({}), JSONStyle::pretty), "[]\n");
}

TEST(JSONWriter, ParsingWrittenTextGivesTheSameValues) {
  // Chosen for what a round trip could lose: both "dup" members, an empty key, a separate
  // combining accent, and 4.9e-324, the smallest positive double. The literal 9007199254740993.0
  // is already rounded to 9007199254740992 when compiled.
  const Value values[] = {
      makeObject({
          {"servers", makeObject({{"git", makeObject({{"command", Value::string("npx")},
                                                      {"args", makeStringArray({"-y", "@x/server-git"})}})}})},
          {"quote\"key\\", Value::string("line\nbreak\ttab\x01")},
          {"numbers",
           makeArray({Value::number(0.1), Value::number(-0.0), Value::number(1e300), Value::number(4.9e-324),
                      Value::number(123456789.125), Value::number(9007199254740993.0), Value::number(-1e-7)})},
          {"dup", Value::number(1)},
          {"dup", Value::number(2)},
          {"", Value::string("")},
          {"unicode \xC3\xA9", Value::string("\xF0\x9F\x98\x80 e\xCC\x81")},
      }),
      Value::string("\"\\"),
      makeArray({makeArray({makeArray({})}), makeObject({})}),
  };
  for (const Value& value : values) {
    for (JSONStyle style : {JSONStyle::compact, JSONStyle::pretty}) {
      std::string text = writeJSON(value, style);
      SCOPED_TRACE(text);
      auto parsed = JSONParser{}.parse(text);
      ASSERT_TRUE(parsed.has_value()) << parsed.error().description();
      EXPECT_TRUE(sameValues(parsed->value, value));
    }
  }
}

TEST(JSONWriter, RewritesACommentedFileAsStrictJSON) {
  auto commented = JSONParser{.allowComments = true}.parse(
      "// settings\n{\n  \"model\": \"x\", /* why */\n  \"hooks\": [1, 2,],\n  \"\\u00e9\": \"\\ud83d\\ude00\",\n}\n");
  ASSERT_TRUE(commented.has_value()) << commented.error().description();
  std::string text = writeJSON(commented->value, JSONStyle::pretty);
  EXPECT_EQ(text,
            "{\n  \"model\": \"x\",\n  \"hooks\": [\n    1,\n    2\n  ],\n  \"\xC3\xA9\": \"\xF0\x9F\x98\x80\"\n}\n");
  auto reparsed = JSONParser{}.parse(text);
  ASSERT_TRUE(reparsed.has_value()) << reparsed.error().description();
  EXPECT_TRUE(sameValues(reparsed->value, commented->value));
}

TEST(JSONWriter, AnIntegerNoDoubleHoldsIsReadAndWrittenExactly) {
  struct Case {
    std::string name;
    std::string text;
    std::string written;
    std::optional<int64_t> integer;  // as a record's int64_t field decodes it
  };
  // Doubles hold every integer only up to 2^53, 9007199254740992. One more must stay exact when
  // written plainly, while 9007199254740993.0 is read as a double and rounds down.
  // 12345678901234567890 exceeds INT64_MAX, so it becomes the nearest double,
  // 12345678901234567168, and can't decode as an int64_t.
  const Case cases[] = {
      {"one past 2^53", "9007199254740993", "9007199254740993", 9007199254740993},
      {"the largest", "9223372036854775807", "9223372036854775807", INT64_MAX},
      {"the smallest", "-9223372036854775808", "-9223372036854775808", INT64_MIN},
      {"2^53, which a double holds", "9007199254740992", "9007199254740992", 9007199254740992},
      {"past 64 bits stays a double", "12345678901234567890", "12345678901234567168", std::nullopt},
      {"with an exponent stays a double", "9.007199254740993e15", "9007199254740992", 9007199254740992},
      {"with a fraction stays a double", "9007199254740993.0", "9007199254740992", 9007199254740992},
      {"small ones as before", "-0", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The array lets the same document be decoded as a std::vector<int64_t> below.
    auto parsed = JSONParser{}.parse("[" + c.text + "]");
    ASSERT_TRUE(parsed.has_value());
    const Value& number = (*parsed->value.arrayElements())[0].value;
    EXPECT_TRUE(number.isNumber());
    EXPECT_EQ(writeJSON(number), c.written);
    EXPECT_EQ(number.jsonText(), c.written);
    auto decoded = decodeJSON<std::vector<int64_t>>(*parsed);
    EXPECT_EQ(decoded ? std::optional<int64_t>(decoded->front()) : std::nullopt, c.integer);
    if (c.integer) {
      // Encoding, writing and decoding must not pass through a double, or INT64_MAX would come
      // back changed.
      auto again = JSONParser{}.parse(writeJSON(encodeJSON(std::vector<int64_t>{*c.integer})));
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(decodeJSON<std::vector<int64_t>>(*again).value(), std::vector<int64_t>{*c.integer});
    }
  }
  EXPECT_EQ(Value::integer(9007199254740993), Value::integer(9007199254740993));
  // Turning the integer into a double first would round it to 9007199254740992 and make these two
  // equal, so the comparison has to be exact.
  EXPECT_NE(Value::integer(9007199254740993), Value::number(9007199254740992.0));
  EXPECT_EQ(Value::integer(42), Value::number(42));
  EXPECT_EQ(Value::integer(INT64_MAX).schemaType(), "number");
}

TEST(JSONWriter, BuildersGiveDefaultLocations) {
  Value object = makeObject({{"a", Value::number(1)}});
  ASSERT_EQ(object.objectMembers()->size(), 1u);
  EXPECT_EQ(object.objectMembers()->front(), (Member{"a", {1, 1}, Node{Value::number(1), {1, 1}}}));
  EXPECT_EQ(makeArray(std::vector<Value>{Value::string("s")}), makeStringArray({"s"}));
  EXPECT_EQ(makeObject(std::vector<std::pair<std::string, Value>>{{"k", Value::null()}}),
            makeObject({{"k", Value::null()}}));
  EXPECT_EQ(quotedJSONString("a\"\n"), "\"a\\\"\\u000a\"");
}

}  // namespace
}  // namespace lanternwick
