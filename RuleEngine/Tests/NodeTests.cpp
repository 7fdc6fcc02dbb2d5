/*
 * Pins the document tree that the JSON, TOML and front matter parsers produce: how values print,
 * compare, find keys and carry source positions, and how their memory is held and given back. Some
 * trees are built by hand with made-up positions and others come from a parser, but both are read
 * through the same Value accessors. Further tests cover the limits on nesting and input size, and
 * the byte cursor that counts positions. The test of freed blocks measures a cache that outlasts a
 * single document, so it empties that cache first.
 */
#include "RuleEngine/Document/ByteCursor.hpp"
#include "RuleEngine/Document/DocumentArena.hpp"
#include "RuleEngine/Document/FrontMatterParser.hpp"
#include "RuleEngine/Document/JSONDecoding.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Document/ParseError.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace lanternwick {
namespace {

Node number(double value, int64_t line = 1, int64_t column = 1) { return Node{Value::number(value), {line, column}}; }

TEST(Node, ObjectJSONTextSortsKeysAndKeepsLastOccurrence) {
  // Each member has two positions, the key's and then the value's. Looking up b therefore reports
  // column 23, where the last b has its value, and not column 18, where its key stands. The object
  // still holds all three members; duplicates drop out only in the text and in lookup.
  Value object = Value::object({
      Member{"b", {1, 2}, number(1, 1, 7)},
      Member{"a", {1, 10}, number(2, 1, 15)},
      Member{"b", {1, 18}, number(3, 1, 23)},
  });
  EXPECT_EQ(object.objectMembers()->size(), 3u);
  EXPECT_EQ(object.jsonText(), "{\"a\":2,\"b\":3}");
  const Node* b = object.lookup("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value, Value::number(3));
  EXPECT_EQ(b->location(), (SourceLocation{1, 23}));
  EXPECT_EQ(Value::array({}).jsonText(), "[]");
  EXPECT_EQ(Value::object({}).jsonText(), "{}");
}

TEST(Node, ObjectKeysSortCanonically) {
  // The composed and decomposed spellings count as one key, so the later value 3 wins under
  // either. The order shows that the composed form is compared: its first byte C3 sorts after z
  // (7A), while the decomposed form starts with e (65) and would come first.
  Value object = Value::object({
      Member{"\xC3\xA9", {1, 1}, number(1)}, Member{"z", {1, 1}, number(2)},
      Member{"e\xCC\x81", {1, 1}, number(3)},  // the same key, decomposed
  });
  EXPECT_EQ(object.jsonText(), "{\"z\":2,\"\xC3\xA9\":3}");
  EXPECT_NE(object.lookup("e\xCC\x81"), nullptr);
  EXPECT_EQ(object.lookup("\xC3\xA9")->value, Value::number(3));
}

TEST(Node, NumberText) {
  struct Case {
    double number;
    const char* text;
    const char* schemaType;
  };
  // A whole number counts as an integer only below 1e15 in magnitude: 999999999999999 prints in
  // full, while 1e15 switches to exponent form and becomes a "number". Infinity and NaN have a
  // text too, though JSON has no such literals, so this text can't be parsed back for every value.
  const Case cases[] = {
      {3.0, "3", "integer"},
      {-0.0, "0", "integer"},
      {999999999999999.0, "999999999999999", "integer"},
      {-999999999999999.0, "-999999999999999", "integer"},
      {1e15, "1e+15", "number"},
      {0.5, "0.5", "number"},
      {-2.25, "-2.25", "number"},
      {2.5, "2.5", "number"},
      {std::numeric_limits<double>::infinity(), "inf", "number"},
      {-std::numeric_limits<double>::infinity(), "-inf", "number"},
      {std::nan(""), "nan", "number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Value::number(c.number).jsonText(), c.text);
    EXPECT_EQ(Value::number(c.number).schemaType(), c.schemaType);
  }
}

TEST(Node, StringJSONTextEscapesOnlyQuoteBackslashAndLineFeed) {
  // Tab and carriage return come through raw here, and only the lone line feed turns into an
  // escape.
  EXPECT_EQ(Value::string("a\tb\rc\nd\"e\\f").jsonText(), "\"a\tb\rc\\nd\\\"e\\\\f\"");
  EXPECT_EQ(Value::string("x\r\ny").jsonText(), "\"x\r\ny\"");  // CR LF is one character
  // A quote that combines with a following mark is one character, not a quote.
  EXPECT_EQ(Value::string("\"\xCC\x81").jsonText(), "\"\"\xCC\x81\"");
  EXPECT_EQ(Value::string("hi").plainText(), "hi");
  EXPECT_EQ(Value::boolean(true).plainText(), "true");
  EXPECT_EQ(Value::null().jsonText(), "null");
}

TEST(Node, LookupAndAccessorsOnOtherKinds) {
  // Asking a value of the wrong kind gives a null pointer or an empty optional instead of failing,
  // so callers can test the result without checking the kind first.
  EXPECT_EQ(Value::array({number(1)}).lookup("a"), nullptr);
  EXPECT_EQ(Value::string("a").lookup("a"), nullptr);
  EXPECT_EQ(Value::object({}).lookup("a"), nullptr);
  EXPECT_FALSE(Value::string("a").objectMembers().has_value());
  EXPECT_FALSE(Value::number(1).stringValue().has_value());
}

TEST(Node, EqualityIncludesPositionsAndOrder) {
  EXPECT_NE(number(1, 1, 1), number(1, 1, 2));
  EXPECT_EQ(number(1, 2, 3), number(1, 2, 3));
  // Both objects print as {"a":1,"b":2} because the text sorts its keys, yet they compare unequal
  // because members are compared in source order. Equal text is therefore no proof of equal
  // values.
  Value ab = Value::object({Member{"a", {1, 1}, number(1)}, Member{"b", {1, 1}, number(2)}});
  Value ba = Value::object({Member{"b", {1, 1}, number(2)}, Member{"a", {1, 1}, number(1)}});
  EXPECT_NE(ab, ba);
  EXPECT_NE(Value::number(std::nan("")), Value::number(std::nan("")));
  // Strings compare by canonical equivalence, so equal values can differ in bytes and in length.
  EXPECT_EQ(Value::string("caf\xC3\xA9"), Value::string("cafe\xCC\x81"));
}

TEST(Node, LocationTextForms) {
  EXPECT_EQ((SourceLocation{3, 14}).description(), "3:14");
  EXPECT_EQ((ParseError{"Nesting is too deep", {3, 7}}).description(), "line 3, column 7: Nesting is too deep");
}

TEST(Node, LocationJSONFormNamesTheOffendingKey) {
  EXPECT_EQ(writeJSON(encodeJSON(SourceLocation{3, 14})), R"({"line":3,"column":14})");
  struct Case {
    const char* json;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"column":14,"line":3})", "3:14"},
      {R"({"line":3})", "column: missing required key"},
      {R"({"line":"3","column":1})", "line: expected an integer"},
      {R"({"line":3,"column":null})", "column: expected an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto tree = JSONParser{false}.parse(c.json);
    ASSERT_TRUE(tree);
    auto location = decodeJSON<SourceLocation>(*tree);
    // Success and failure are folded into one string so that a single table can hold both; an
    // error starts with the key it concerns.
    EXPECT_EQ(location ? location->description() : location.error().message, c.expected);
  }
}

TEST(Node, DeepTreesCopyCompareAndDestroy) {
  Node node = number(1);
  for (int depth = 0; depth < maximumNestingDepth; ++depth) {
    node = Node{Value::array({std::move(node)}), {1, 1}};
  }
  Node copy = node;
  EXPECT_EQ(copy, node);
  // The number adds one character and each array around it adds two brackets, which gives twice
  // the depth plus one.
  EXPECT_EQ(node.value.jsonText().size(), 2u * maximumNestingDepth + 1);
}

// Nodes copied out of a document, and values built from parts of several
// documents, stay whole after the documents they came from are gone.
TEST(Node, CopiesOutliveTheDocumentsTheyCameFrom) {
  // These two are declared outside the block so that they are still there when both parsed
  // documents have been destroyed at its end.
  std::optional<Node> server;
  Value combined;
  {
    auto first = JSONParser{}.parse(R"({"servers": {"a": {"command": "npx", "args": ["-y", "x"]}}})");
    auto second = JSONParser{}.parse("[1, \"two\", {\"three\": null}]");
    ASSERT_TRUE(first && second);
    server = *first->value.lookup("servers")->value.lookup("a");
    combined = makeObject({{"server", server->value}, {"list", second->value}, {"text", Value::string("t")}});
  }
  EXPECT_EQ(server->location(), (SourceLocation{1, 19}));
  EXPECT_EQ(server->value.jsonText(), R"({"args":["-y","x"],"command":"npx"})");
  // Members keep their source order, so args is at index 1 although the text above prints it
  // first. Column 38 is where its key starts in the parsed line.
  EXPECT_EQ((*server->value.objectMembers())[1].keyLocation(), (SourceLocation{1, 38}));
  EXPECT_EQ(combined.jsonText(),
            R"({"list":[1,"two",{"three":null}],"server":{"args":["-y","x"],"command":"npx"},"text":"t"})");
  Value copy = combined;
  // Dropping the original shows that the copy keeps the parts alive by itself.
  combined = Value::null();
  EXPECT_EQ(*copy.lookup("list")->value.arrayElements()->back().value.lookup("three"), Node(Value::null(), {1, 22}));
}

// A chain of values each built from the one before frees without recursing
// once per link.
TEST(Node, LongChainsOfBuiltValuesFree) {
  Value value = Value::string("end");
  // With 200000 links, a destructor that used a stack frame or more per link could run out of
  // stack.
  for (int link = 0; link < 200000; ++link) value = makeArray({value});
  EXPECT_TRUE(value.isArray());
  // Assigning null frees the whole chain here, inside the test body.
  value = Value::null();
}

TEST(Node, EveryParserRefusesInputsOf4GiBOrMore) {
  // Address space only: the parsers refuse by size before reading a byte.
  const std::size_t size = std::size_t{1} << 32;
  // An anonymous mapping without reserve takes no memory until its pages are touched, so 4 GiB
  // costs next to nothing as long as the parsers stop at the size. The size is exactly 2 to the
  // power 32, the smallest one that must be refused.
  void* region = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const std::string_view huge(static_cast<const char*>(region), size);
  struct Case {
    const char* name;
    // The parsers return different result types, so each lambda reduces its own to an optional
    // error that one loop can check.
    std::function<std::optional<ParseError>(std::string_view)> parse;
  };
  const Case cases[] = {
      {"JSON",
       [](std::string_view text) {
         auto r = JSONParser{}.parse(text);
         return r ? std::nullopt : std::optional(r.error());
       }},
      {"TOML",
       [](std::string_view text) {
         auto r = TOMLParser{}.parse(text);
         return r ? std::nullopt : std::optional(r.error());
       }},
      {"front matter",
       [](std::string_view text) {
         auto r = FrontMatterParser{}.parse(text);
         return r ? std::nullopt : std::optional(r.error());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ParseError> error = c.parse(huge);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->description(), "line 1, column 1: The file is 4 GiB or larger, too large to read");
  }
  // The view borrows this region, so it can be unmapped only after the last parse.
  munmap(region, size);
}

TEST(Node, FreedBlocksAreKeptForTheNextDocumentUpToTheCap) {
  // Blocks left over from earlier tests would otherwise be counted in kept.
  releaseCachedDocumentBlocks();
  std::string text = "[";
  for (int index = 0; index < 100000; ++index) text += "{\"id\": " + std::to_string(index) + ", \"on\": true},";
  text += "0]";
  auto before = JSONParser{}.parse(text);
  ASSERT_TRUE(before);
  // Overwriting the result with an error destroys the tree, and that is what hands its blocks to
  // the cache.
  before = std::unexpected(ParseError{});
  const std::size_t kept = cachedDocumentBytes();
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, cachedBlockLimit);
  auto again = JSONParser{}.parse(text);
  ASSERT_TRUE(again);
  // The second document is still alive and holds blocks taken from the cache, so fewer bytes
  // remain there.
  EXPECT_LT(cachedDocumentBytes(), kept);
  releaseCachedDocumentBlocks();
  EXPECT_EQ(cachedDocumentBytes(), 0u);
}

TEST(ByteCursor, CountsCodePointColumnsAndSkipsByteOrderMark) {
  ByteCursor cursor("\xEF\xBB\xBF\xC3\xA9:\nx");
  EXPECT_EQ(cursor.location(), (SourceLocation{1, 1}));
  cursor.advanceBy(2);
  EXPECT_EQ(cursor.location(), (SourceLocation{1, 2}));
  EXPECT_EQ(cursor.peek(), ':');
  cursor.advanceBy(2);
  EXPECT_EQ(cursor.location(), (SourceLocation{2, 1}));
  EXPECT_TRUE(cursor.startsWith("x"));
  EXPECT_FALSE(cursor.startsWith("xy"));
  // Only one byte is left, so this also shows that advancing too far stops at the end.
  cursor.advanceBy(5);
  EXPECT_TRUE(cursor.atEnd());
  EXPECT_EQ(ByteCursor::describe(std::nullopt), "end of file");
  EXPECT_EQ(ByteCursor::describe('\n'), "a line break");
  EXPECT_EQ(ByteCursor::describe('\''), "'''");
  EXPECT_EQ(ByteCursor::describe('\t'), "byte 0x9");
  EXPECT_EQ(ByteCursor::describe(0xC3), "byte 0xc3");
}

}  // namespace
}  // namespace lanternwick
