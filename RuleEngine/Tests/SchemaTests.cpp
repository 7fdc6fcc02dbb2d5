/*
 * Feeds small JSON texts through the parser, the schema decoder and the validator, and compares
 * what comes out with tables of expected results. A table row gives a document, a schema and a
 * starting path; the returned violations are compared as one list, so their number, order,
 * position, path and wording all count. Later tests turn schemas into JSON and back, then release
 * a very deep chain of them. The anonymous namespace is closed and reopened around the printing
 * function, which GoogleTest couldn't find inside it.
 */
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/RulePack/Schema.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

// A text that doesn't parse fails the test but doesn't stop it, since ASSERT macros can't be used
// in a function that returns a value. The caller then goes on with an empty node, so later
// failures in the same test may only follow from this one.
Node parse(std::string_view json) {
  auto node = JSONParser{}.parse(json);
  EXPECT_TRUE(node.has_value()) << json;
  return node ? *node : Node{};
}

// Fails in the same soft way and hands back an empty Schema. The error is read only when there is
// no schema, because an expected that holds a value has no error to read.
Schema schemaFrom(std::string_view json) {
  auto schema = decodeJSON<Schema>(parse(json));
  EXPECT_TRUE(schema.has_value()) << (schema ? "" : schema.error().message);
  return schema ? *schema : Schema{};
}

using Path = std::vector<std::string>;
using Violation = SchemaValidator::Violation;

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which searches the namespace of the printed
// type and doesn't look into an anonymous namespace within it. Without it a failed comparison
// would not show the violations in this readable form.
void PrintTo(const SchemaValidator::Violation& violation, std::ostream* out) {
  *out << violation.location.description() << " [" << displayPath(violation.path) << "] " << violation.message;
}

namespace {

// The path is where the document is said to sit in a larger one: it is put before the path of
// every violation. With the default empty path, messages about the root speak of "The file".
std::vector<Violation> validate(std::string_view document, std::string_view schema, const Path& path = {}) {
  return SchemaValidator::validate(parse(document), schemaFrom(schema), path);
}

// A key that reads as a whole number becomes an index, by value, so "007" shows as [7]. A sign or
// a number too large for 64 bits keeps it a key. The text can't be split back into a path: "b.c"
// is one key here but looks like two, and an empty first key leaves no trace.
TEST(DisplayPath, JoinsKeysWithDotsAndIndexesInBrackets) {
  struct Case {
    Path path;
    const char* text;
  };
  const Case cases[] = {
      {{"mcpServers", "fs", "args", "0"}, "mcpServers.fs.args[0]"},
      {{"0", "name"}, "[0].name"},
      {{"007"}, "[7]"},
      {{"a", "0", "-1", "b.c", ""}, "a[0].-1.b.c."},
      {{}, ""},
      {{"", "x"}, "x"},
      {{"99999999999999999999"}, "99999999999999999999"},  // past a 64-bit integer: a key
      {{"+1"}, "+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(displayPath(c.path), c.text);
  }
}

// A word outside the known ones comes back unchanged, which is why a schema asking for "text"
// leads to "should be text" in the table below.
TEST(SchemaValidator, TypePhrases) {
  EXPECT_EQ(SchemaValidator::typePhrase("object"), "an object");
  EXPECT_EQ(SchemaValidator::typePhrase("array"), "a list");
  EXPECT_EQ(SchemaValidator::typePhrase("integer"), "a whole number");
  EXPECT_EQ(SchemaValidator::typePhrase("number"), "a number");
  EXPECT_EQ(SchemaValidator::typePhrase("string"), "a string");
  EXPECT_EQ(SchemaValidator::typePhrase("boolean"), "true or false");
  EXPECT_EQ(SchemaValidator::typePhrase("null"), "null");
  EXPECT_EQ(SchemaValidator::typePhrase("date"), "date");
}

// A missing key is placed at the object that lacks it, an unknown member at its key and a wrongly
// typed member at its value. In {"a":1,"b":"x"} the wrong value of a is therefore at 1:6, not at
// 1:2.
TEST(SchemaValidator, ReportsEachKeywordWithItsSentenceAndPlace) {
  struct Case {
    // Shown in the trace of a failing row, so that the row can be found in the table.
    const char* name;
    const char* document;
    const char* schema;
    Path path;
    // An empty list means the document passes.
    std::vector<Violation> expected;
  };
  // A type failure is the only violation of its node: [1] against an object schema gives one
  // entry, although "a" is missing and minItems is 5. Text checks don't stop each other: "" fails
  // enum, minLength and pattern in that order, giving three entries. Enum messages list up to
  // eight values and only count them from nine on. A pattern that doesn't compile or runs out of
  // time counts as met; nested repeats such as ^(a+)+$ make a backtracking search explode on a
  // long run of a's before "!".
  const Case cases[] = {
      {"required key missing at the root",
       R"({"x":1})",
       R"({"type":["object"],"required":["name"]})",
       {},
       {{{1, 1}, {}, "The required key `name` is missing"}}},
      {"required key missing below the root",
       "\n  {}",
       R"({"required":["command"]})",
       {"mcpServers", "fs"},
       {{{2, 3}, {"mcpServers", "fs"}, "`mcpServers.fs` is missing the required key `command`"}}},
      {"null counts as present", R"({"name":null})", R"({"required":["name"]})", {}, {}},
      {"type failure stops the node",
       "[1]",
       R"({"type":"object","required":["a"],"properties":{"a":{"type":"string"}},"minItems":5})",
       {"hooks"},
       {{{1, 1}, {"hooks"}, "`hooks` should be an object, not a list"}}},
      {"integer passes number", "3", R"({"type":["number"]})", {}, {}},
      {"fraction fails integer",
       "3.5",
       R"({"type":["integer"]})",
       {},
       {{{1, 1}, {}, "The file should be a whole number, not a number"}}},
      {"huge whole number is a number",
       "1e15",
       R"({"type":"integer"})",
       {},
       {{{1, 1}, {}, "The file should be a whole number, not a number"}}},
      {"several expected types",
       "true",
       R"({"type":["string","null"]})",
       {"x"},
       {{{1, 1}, {"x"}, "`x` should be a string or null, not true or false"}}},
      {"unknown type word never matches",
       R"("a")",
       R"({"type":["text"]})",
       {},
       {{{1, 1}, {}, "The file should be text, not a string"}}},
      {"empty type list fails everything",
       "null",
       R"({"type":[]})",
       {},
       {{{1, 1}, {}, "The file should be , not null"}}},
      {"an empty type word still takes its place in the list",
       "1",
       R"({"type":["","string"]})",
       {},
       {{{1, 1}, {}, "The file should be  or a string, not a whole number"}}},
      {"unknown member",
       R"({"command":"x",
  "x":1})",
       R"({"properties":{"command":{}},"additionalProperties":false})",
       {"mcpServers", "fs"},
       {{{2, 3}, {"mcpServers", "fs", "x"}, "`mcpServers.fs.x` isn't a known key here"}}},
      {"additional properties schema",
       R"({"a":1,"b":"x"})",
       R"({"properties":{"a":{"type":"string"}},"additionalProperties":{"type":"integer"}})",
       {},
       {{{1, 6}, {"a"}, "`a` should be a string, not a whole number"},
        {{1, 12}, {"b"}, "`b` should be a whole number, not a string"}}},
      {"dependent keys in key order",
       R"({"a":1,"b":2})",
       R"({"dependentRequired":{"b":["c"],"a":["c","d"]}})",
       {},
       {{{1, 1}, {}, "The file has `a` but no `c`"},
        {{1, 1}, {}, "The file has `a` but no `d`"},
        {{1, 1}, {}, "The file has `b` but no `c`"}}},
      {"empty list", "[]", R"({"minItems":1})", {"args"}, {{{1, 1}, {"args"}, "`args` is an empty list"}}},
      {"too few items", "[1,2]", R"({"minItems":3})", {"args"}, {{{1, 1}, {"args"}, "`args` needs at least 3 items"}}},
      {"zero minimums never fire", R"([[], ""])", R"({"minItems":0,"items":{"minItems":-1,"minLength":0}})", {}, {}},
      {"element path carries the index",
       R"(["a", 2])",
       R"({"items":{"type":"string"}})",
       {"args"},
       {{{1, 7}, {"args", "1"}, "`args[1]` should be a string, not a whole number"}}},
      {"enum of two",
       R"("c")",
       R"({"enum":["a","b"]})",
       {"mode"},
       {{{1, 1}, {"mode"}, "`mode` is `c`, which isn't one of `a`, `b`"}}},
      {"enum of nine",
       R"("z")",
       R"({"enum":["a","b","c","d","e","f","g","h","i"]})",
       {"mode"},
       {{{1, 1}, {"mode"}, "`mode` is `z`, which isn't one of 9 known values"}}},
      {"enum of eight",
       R"("z")",
       R"({"enum":["a","b","c","d","e","f","g","h"]})",
       {},
       {{{1, 1}, {}, "The file is `z`, which isn't one of `a`, `b`, `c`, `d`, `e`, `f`, `g`, `h`"}}},
      {"empty text", R"("")", R"({"minLength":1})", {"name"}, {{{1, 1}, {"name"}, "`name` is empty"}}},
      {"short text",
       R"("ab")",
       R"({"minLength":3})",
       {"name"},
       {{{1, 1}, {"name"}, "`name` is shorter than 3 characters"}}},
      {"one emoji is one character",
       "\"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\"",
       R"({"minLength":2})",
       {},
       {{{1, 1}, {}, "The file is shorter than 2 characters"}}},
      {"anchored pattern passes", R"("abc")", R"({"pattern":"^ab"})", {}, {}},
      {"anchored pattern fails",
       R"("cab")",
       R"({"pattern":"^ab"})",
       {"v"},
       {{{1, 1}, {"v"}, "`v` doesn't have the expected format"}}},
      {"pattern found anywhere", R"("cabc")", R"({"pattern":"ab"})", {}, {}},
      {"pattern search that runs out of time is no violation",
       R"("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")",
       R"({"pattern":"^(a+)+$"})",
       {},
       {}},
      {"pattern that does not compile is ignored",
       R"("")",
       R"({"pattern":"(","minLength":1})",
       {},
       {{{1, 1}, {}, "The file is empty"}}},
      {"text checks in order",
       R"("")",
       R"({"enum":["a"],"minLength":1,"pattern":"a"})",
       {"k"},
       {{{1, 1}, {"k"}, "`k` is ``, which isn't one of `a`"},
        {{1, 1}, {"k"}, "`k` is empty"},
        {{1, 1}, {"k"}, "`k` doesn't have the expected format"}}},
      {"constraints of other kinds are ignored",
       R"({"a":"x"})",
       R"({"minItems":3,"items":{"type":"null"},"enum":["q"],"minLength":9,"pattern":"q"})",
       {},
       {}},
      {"repeated key checked each time",
       R"({"a":1,"a":2})",
       R"({"additionalProperties":false})",
       {},
       {{{1, 2}, {"a"}, "`a` isn't a known key here"}, {{1, 8}, {"a"}, "`a` isn't a known key here"}}},
      {"own message replaces own sentences only",
       R"({"x":1,"args":[3]})",
       R"({"message":"Fix the server.","required":["command"],"additionalProperties":false,
           "properties":{"args":{"items":{"type":"string"}}}})",
       {"s"},
       {{{1, 1}, {"s"}, "Fix the server."},
        {{1, 2}, {"s", "x"}, "Fix the server."},
        {{1, 16}, {"s", "args", "0"}, "`s.args[0]` should be a string, not a whole number"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate(c.document, c.schema, c.path), c.expected);
  }
}

// The violations of a node come before those of its children, and children follow the order of the
// document, not of the alphabet: b and its args are finished before a starts. By contrast, the
// dependentRequired row above reports a before b although its schema names b first.
TEST(SchemaValidator, ViolationsOfChildrenComeInDocumentOrder) {
  const auto violations = validate(R"({"servers":{"b":{"args":"x"},"a":{}}})",
                                   R"({"properties":{"servers":{"additionalProperties":{
                                       "required":["command"],"properties":{"args":{"type":"array"}}}}}})");
  // The messages alone are enough to show the order, since each one names its path.
  std::vector<std::string> messages;
  for (const Violation& v : violations) messages.push_back(v.message);
  EXPECT_EQ(messages, (std::vector<std::string>{"`servers.b` is missing the required key `command`",
                                                "`servers.b.args` should be a list, not a string",
                                                "`servers.a` is missing the required key `command`"}));
}

// One word and a list are both stored as a list, so code that reads the type has a single form to
// handle. A null type reads as no type at all, which differs from an empty list: that one fails
// every value.
TEST(SchemaCoding, ReadsTypeAsOneWordOrAList) {
  EXPECT_EQ(schemaFrom(R"({"type":"object"})").type, (std::vector<std::string>{"object"}));
  EXPECT_EQ(schemaFrom(R"({"type":["string","null"]})").type, (std::vector<std::string>{"string", "null"}));
  EXPECT_EQ(schemaFrom(R"({"type":null})").type, std::nullopt);
  EXPECT_EQ(schemaFrom(R"({"additionalProperties":false})").additionalProperties, Schema::AdditionalProperties(false));
  const Schema nested = schemaFrom(R"({"additionalProperties":{"type":"string"}})");
  ASSERT_TRUE(nested.additionalProperties.has_value());
  // This has to stop the test when the schema form wasn't chosen, because std::get throws on the
  // wrong alternative.
  ASSERT_TRUE(std::holds_alternative<SharedSchema>(*nested.additionalProperties));
  EXPECT_EQ(std::get<SharedSchema>(*nested.additionalProperties)->type, (std::vector<std::string>{"string"}));
}

// The comparison is on text, so the keys below must stand in the order in which the encoder writes
// them. Type lists with no word or with two words stay lists; only a single word is written bare.
TEST(SchemaCoding, WritesTheSameKeysBackWithOneTypeWordAsText) {
  const char* text =
      R"({"type":"object","properties":{"a":{"type":[]},"b":{"type":["string","null"]}},"required":["a"],)"
      R"("additionalProperties":{"items":{"minLength":2}},"items":{"enum":["x"]},"enum":["y"],"minItems":1,)"
      R"("minLength":3,"pattern":"^a","dependentRequired":{"a":["b"]},"message":"m"})";
  const Schema schema = schemaFrom(text);
  EXPECT_EQ(writeJSON(encodeJSON(schema)), text);
  auto again = decodeJSON<Schema>(Node{encodeJSON(schema), {}});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, schema);
  // The pattern has to take part in equality, even though two schemas may differ in nothing else.
  EXPECT_NE(schemaFrom(R"({"pattern":"^a"})"), schemaFrom(R"({"pattern":"^b"})"));
  // Equal schemas must have equal hashes, or hashed containers would keep both.
  EXPECT_EQ(std::hash<Schema>{}(*again), std::hash<Schema>{}(schema));
}

// Destroying such a chain member by member would nest one destructor call in another for each
// level, and 100,000 levels could exhaust the stack.
TEST(SchemaCoding, ALongChainOfNestedListSchemasIsReleasedWithoutDeepRecursion) {
  Schema schema;
  for (int depth = 0; depth < 100000; ++depth) {
    Schema outer;
    // Each pass wraps the chain so far as the items of a new outermost schema. Moving keeps a pass
    // from copying the levels below.
    outer.items = SharedSchema(std::move(schema));
    schema = std::move(outer);
  }
  const SharedSchema shared(std::move(schema));
  // Locals are destroyed in reverse order, so this owner goes first and must leave the chain
  // alone; the release of the whole chain falls to the other one.
  const SharedSchema copy = shared;  // a shared chain stays whole while another owner holds it
  EXPECT_TRUE(copy->items.has_value());
}

}  // namespace
}  // namespace lanternwick
