/*
 * Checks how a path made of arbitrary bytes becomes text that JSON can hold, and how that text
 * turns back into the same bytes. Valid UTF-8 without a NUL is stored as it stands; other paths
 * get a leading NUL and percent escapes, so the first byte tells a reader which form it has. The
 * tests call the two text functions directly, then send a record through encoder, writer, parser
 * and decoder.
 */
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

using namespace std::string_literals;

struct Place {
  std::string path;
  std::vector<std::string> more;

  bool operator==(const Place&) const = default;
};

// The argument holds no data and only picks the overload by type. The key names given here also
// head the decode errors tested below, such as more[1].
constexpr auto jsonFields(std::type_identity<Place>) {
  return std::tuple{codedKey<PathCoding>("path", &Place::path), codedKey<PathListCoding>("more", &Place::more)};
}

TEST(PathCodingTests, ValidUTF8IsStoredAsItselfAndAnyOtherPathEscaped) {
  struct Case {
    std::string name;
    std::string path;
    std::string stored;
  };
  // A percent is escaped only in the marked form: 100% before a bad byte becomes 100%25%FF, while
  // the valid path keeps its bare percent. The s suffix matters, since a plain literal would end
  // at its leading NUL and compare as empty.
  const Case cases[] = {
      {"plain", "/home/ana/app", "/home/ana/app"},
      {"UTF-8 with a percent and a line feed", "/home/josé/100%\nx", "/home/josé/100%\nx"},
      {"the replacement character itself", "/a/\xef\xbf\xbd", "/a/\xef\xbf\xbd"},
      {"a Latin-1 byte", "/home/ana/caf\xe9", "\0/home/ana/caf%E9"s},
      {"a percent beside a bad byte", "/a/100%\xff", "\0/a/100%25%FF"s},
      {"a cut sequence", "/a/\xe2\x82", "\0/a/%E2%82"s},
      {"an encoded surrogate", "/a/\xed\xa0\x80", "\0/a/%ED%A0%80"s},
      {"valid characters beside a bad byte stay", "/é/\xff", "\0/é/%FF"s},
      {"a NUL", "a\0b"s, "\0a%00b"s},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(storedPathText(c.path), c.stored);
    EXPECT_EQ(pathFromStoredText(c.stored), c.path);
    // Through a JSON file and back, in a record and as a key.
    Place place{c.path, {c.path, "/b"}};
    const std::string text = writeJSON(encodeJSON(place));
    auto root = JSONParser{}.parse(text);
    ASSERT_TRUE(root) << text;
    auto decoded = decodeJSON<Place>(*root);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, place);
    // An object key passes through the writer and parser by itself, so the leading NUL has to
    // survive there too.
    const std::string keyed = writeJSON(makeObject({{storedPathText(c.path), Value::null()}}));
    auto keyedRoot = JSONParser{}.parse(keyed);
    ASSERT_TRUE(keyedRoot);
    EXPECT_EQ(pathFromStoredText((*keyedRoot->value.objectMembers())[0].key()), c.path);
  }
}

TEST(PathCodingTests, OldFilesReadAsTheyDidAndABrokenEscapeIsRefused) {
  struct Case {
    std::string name;
    std::string stored;
    std::optional<std::string> path;
  };
  // Without the leading NUL, %FF is three ordinary characters. With it, a percent must be followed
  // by two hex digits of either case, or the whole text gives nullopt.
  const Case cases[] = {
      {"a plain text is never unescaped", "/a/%FF", "/a/%FF"},
      {"lower-case digits", "\0/a/%ff"s, "/a/\xff"},
      {"a percent at the end", "\0/a/%"s, std::nullopt},
      {"one digit", "\0/a/%F"s, std::nullopt},
      {"not hex", "\0/a/%GG"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathFromStoredText(c.stored), c.path);
  }
  auto root = JSONParser{}.parse(R"({"path":"\u0000/a/%G","more":[]})");
  ASSERT_TRUE(root);
  EXPECT_EQ(decodeJSON<Place>(*root).error().message, "path: expected a stored path");
  root = JSONParser{}.parse(R"({"path":"/a","more":["/b", 3]})");
  ASSERT_TRUE(root);
  EXPECT_EQ(decodeJSON<Place>(*root).error().message, "more[1]: expected a string");
}

}  // namespace
}  // namespace lanternwick
