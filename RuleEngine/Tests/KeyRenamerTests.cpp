/*
 * Pins how KeyRenamer gives a matched key a new name while the rest of the file keeps its bytes.
 * The helpers build a one-rule pack from JSON text and hand its rule, together with an in-memory
 * file, to rename, which returns the whole new text or nullopt. The success table feeds each
 * result back through RuleEngine, so parsing, checking and renaming have to agree on what matches.
 * The two refusal tables split the reasons for nullopt: a rule that offers no rename, and a file
 * or name that can't be edited.
 */
#include "RuleEngine/Engine/KeyRenamer.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace lanternwick {
namespace {

// An empty autofix leaves the member out altogether, which is a different case from naming another
// fix such as gitignore. The text "rename" given first to ruleJSON is also what the success test
// passes to evaluate, so the two must stay equal.
std::string renameRule(std::string_view params, std::string_view check = "key-renamed",
                       std::string_view autofix = "rename-key") {
  std::string extra = R"("message":"{key} is now {to}")";
  if (!autofix.empty()) extra += R"(,"autofix":")" + std::string(autofix) + "\"";
  return ruleJSON("rename", check, R"(["*"])", params, extra);
}

// Both texts are pasted in without escaping, so a case writes its JSON escapes itself: the C++
// literal "x\\ty" reaches the JSON as x\ty and decodes to an x, a tab and a y.
std::string fromTo(std::string_view from, std::string_view to) {
  return R"({"from":")" + std::string(from) + R"(","to":")" + std::string(to) + R"("})";
}

SourceFile fileAt(std::string path, std::string contents) {
  SourceFile file;
  file.path = std::move(path);
  file.contents = std::move(contents);
  return file;
}

std::optional<std::string> renamed(const std::string& ruleText, const SourceFile& file) {
  // The rule passed on is a reference into this pack, so the pack has to be a local that lives
  // through the call.
  const RulePack pack = packFromJSON("[" + ruleText + "]");
  return KeyRenamer{pack}.rename(pack.rules.front(), file, EvaluationContext{});
}

TEST(KeyRenamer, RenamesOnlyTheKeysBytes) {
  struct Case {
    const char* name;
    std::string path;
    std::string params;
    std::string before;
    std::string after;
  };
  // The from path decides which key changes, and only the last part of to is written:
  // permissions.allowList puts allowList there and leaves the top-level allow alone. With two keys
  // on one line, replacing the left old by renamed first would push the right one 4 bytes along.
  // In the multi-byte case the text before old holds 10 more bytes than code points, so a column
  // counted in code points can't serve as a byte offset.
  const Case cases[] = {
      {"quoted JSON key, only the last part of to", "/p/settings.jsonc",
       fromTo("permissions.allow", "permissions.allowList"),
       "{\n  // keep\n  \"permissions\": {\"allow\" :[\"x\"]},\n  \"allow\": 1\n}\n",
       "{\n  // keep\n  \"permissions\": {\"allowList\" :[\"x\"]},\n  \"allow\": 1\n}\n"},
      {"two keys on one line, rightmost first", "/p/a.json", fromTo("*.old", "renamed"),
       "{\"a\": {\"old\": 1}, \"b\": {\"old\": 2}}", "{\"a\": {\"renamed\": 1}, \"b\": {\"renamed\": 2}}"},
      {"CR LF kept", "/p/a.json", fromTo("old", "new"), "{\r\n  \"old\": 1\r\n}\r\n", "{\r\n  \"new\": 1\r\n}\r\n"},
      {"multi-byte text before the key", "/p/a.jsonc", fromTo("old", "neu"),
       "{\"\u00E9\U0001F469\u200D\U0001F4BB\": \"\u00FC\", \"old\": 2}",
       "{\"\u00E9\U0001F469\u200D\U0001F4BB\": \"\u00FC\", \"neu\": 2}"},
      {"non-ASCII name in a quoted key", "/p/a.json", fromTo("old", "n\u00E9v\u00E9"), "{\"old\": 1}",
       "{\"n\u00E9v\u00E9\": 1}"},
      {"TOML dotted key, last part only", "/p/config.toml", fromTo("tools.old", "tools.new_name"),
       "x = 1 # old\n  tools.old = { old = 2 } # old\n", "x = 1 # old\n  tools.new_name = { old = 2 } # old\n"},
      {"TOML key inside an inline table", "/p/config.toml", fromTo("t.old", "new"), "t = { a = 1, old = 2 }\n",
       "t = { a = 1, new = 2 }\n"},
      {"TOML literal key", "/p/config.toml", fromTo("old", "new"), "'old' = 1\n", "'new' = 1\n"},
      {"byte-order mark kept", "/p/config.toml", fromTo("old", "new"), "\xEF\xBB\xBFold = 1\n",
       "\xEF\xBB\xBFnew = 1\n"},
      {"byte-order mark before JSON", "/p/a.json", fromTo("old", "new"), "\xEF\xBB\xBF{\"old\": 1}",
       "\xEF\xBB\xBF{\"new\": 1}"},
      {"TOML table header", "/p/config.toml", fromTo("old", "new"), "[old]\na = 1\n", "[new]\na = 1\n"},
      {"front matter key", "/p/SKILL.md", fromTo("old", "new-name"), "---\nname: x\nold: y\n---\nold: body\n",
       "---\nname: x\nnew-name: y\n---\nold: body\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceFile file = fileAt(c.path, c.before);
    const std::optional<std::string> result = renamed(renameRule(c.params), file);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.after);

    // What comes back parses, and the rule has nothing more to say about it.
    SourceFile after = file;
    // Starting from a copy keeps the path, whose extension decides how the new text is parsed.
    after.contents = *result;
    EXPECT_TRUE(RuleEngine::parse(after).has_value());
    const RulePack pack = packFromJSON("[" + renameRule(c.params) + "]");
    EXPECT_TRUE(RuleEngine{pack}.evaluate({after}, EvaluationContext{}, std::set<std::string>{"rename"}).empty());
  }
}

TEST(KeyRenamer, GivesNothingWhenTheRuleOffersNoRename) {
  // This file does hold the key old, so a nullopt below comes from the rule and not from a failed
  // match.
  const SourceFile file = fileAt("/p/a.json", "{\"old\": 1}");
  struct Case {
    const char* name;
    std::string rule;
  };
  const Case cases[] = {
      {"a gitignore fix", renameRule(fromTo("old", "new"), "key-renamed", "gitignore")},
      {"no fix", renameRule(fromTo("old", "new"), "key-renamed", "")},
      {"another check", renameRule(fromTo("old", "new"), "key-deprecated")},
      {"no params", renameRule("")},
      {"no from", renameRule(R"({"to":"new"})")},
      {"a from that does not parse", renameRule(fromTo("old[", "new"))},
      {"no to", renameRule(R"({"from":"old"})")},
      {"to is a full stop", renameRule(fromTo("old", "."))},
      {"to is empty", renameRule(fromTo("old", ""))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renamed(c.rule, file), std::nullopt);
  }
}

TEST(KeyRenamer, GivesNothingWhenTheFileCannotBeRenamedSafely) {
  struct Case {
    const char* name;
    std::string path;
    std::string params;
    std::string contents;
  };
  // An unchecked name could change what the document means: "a=2 #" would turn old = 1 into a=2 #
  // = 1, and the name with a double quote would add a second member. Renaming [old] alone would
  // leave [old.sub] behind under the former name. The escaped key decodes to old, but its bytes in
  // the file differ. In the last case the byte C3 calls for a continuation byte, and 28 isn't one.
  const Case cases[] = {
      {"a key written with an escape", "/p/a.json", fromTo("old", "new"), "{\"o\\u006cd\": 1}"},
      {"the new key exists beside the old one", "/p/a.json", fromTo("a.old", "new"),
       "{\"a\": {\"old\": 1, \"new\": 2}}"},
      {"the new name is the old one", "/p/a.json", fromTo("old", "old"), "{\"old\": 1}"},
      // Both would become "new" and the first value would be shadowed by the second.
      {"two old keys of one object", "/p/a.jsonc", fromTo("a.old1 | a.old2", "new"),
       "{\"a\": {\"old1\": 1,\n \"old2\": 2}}"},
      {"no key matches", "/p/a.json", fromTo("missing", "new"), "{\"old\": 1}"},
      {"only array elements match", "/p/a.json", fromTo("list[0]", "new"), "{\"list\": [1]}"},
      {"Markdown without front matter", "/p/a.md", fromTo("old", "new"), "old: 1\n"},
      {"plain text", "/p/a.txt", fromTo("old", "new"), "{\"old\": 1}"},
      {"a file that does not parse", "/p/a.json", fromTo("old", "new"), "{\"old\": 1,"},
      {"a TOML table named again below", "/p/a.toml", fromTo("old", "new"), "[old]\na = 1\n[old.sub]\nb = 2\n"},
      {"a name with a double quote", "/p/a.json", fromTo("old", "x\\\": 2, \\\"y"), "{\"old\": 1}"},
      {"a name with a backslash", "/p/a.json", fromTo("old", "x\\\\u0041"), "{\"old\": 1}"},
      {"a name with a control character", "/p/a.json", fromTo("old", "x\\ty"), "{\"old\": 1}"},
      {"a bare TOML key beyond letters, digits, - and _", "/p/a.toml", fromTo("old", "a=2 #"), "old = 1\n"},
      {"a bare TOML key with a letter outside ASCII", "/p/a.toml", fromTo("old", "n\u00E9v\u00E9"), "old = 1\n"},
      {"a bare front-matter key", "/p/a.md", fromTo("old", "a: b #"), "---\nold: x\n---\n"},
      {"a quote in a literal TOML key", "/p/a.toml", fromTo("old", "x' = 2 #"), "'old' = 1\n"},
      {"a file that is not valid UTF-8", "/p/a.json", fromTo("old", "new"), "{\"old\": \"\xC3\x28\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renamed(renameRule(c.params), fileAt(c.path, c.contents)), std::nullopt);
  }
}

}  // namespace
}  // namespace lanternwick
