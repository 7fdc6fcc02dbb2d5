/*
 * Runs one rule at a time over files held in memory and compares the hits it gives, mostly as
 * short texts. OneRule builds a pack from JSON, file() parses and stores each file, and hits()
 * hands them all to Checker. Answers about git and the file system come from a RecordingFacts
 * object that a test fills in before calling hits(), and whose recorded calls it can count
 * afterwards. described() turns hits into lines such as "2:7 key=name". Further tests call the
 * helpers for raw offsets and for displaying matches directly.
 */
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Engine/KeyChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// The tool list given to each OneRule pack. The key-allowed tests depend on it: "Claude Code" is
// the name shown after tool=, and the three hook events are the keys that allowedFrom accepts.
constexpr std::string_view claudeTool =
    R"([{"id":"claude","name":"Claude Code","hookEvents":["PreToolUse","PostToolUse","Stop"],)"
    R"("configFiles":[],"leftovers":[]}])";

// One rule run by its check over files parsed as the engine parses them.
class OneRule {
 public:
  // The params and extra arguments are pasted in as JSON text, so callers must escape quotes and
  // backslashes themselves. Empty params stand for a rule without parameters.
  OneRule(std::string_view check, std::string_view params, std::string_view extra = "")
      : pack_(packFromJSON("[" + ruleJSON("r", check, R"(["*"])", params, extra) + "]", claudeTool)) {
    // The context shares the object behind the public facts member, so answers a test adds after
    // construction still reach the check.
    context_.facts = facts;
  }

  OneRule& file(std::string path, std::string contents) {
    SourceFile source;
    source.path = std::move(path);
    source.contents = std::move(contents);
    // Parsing has to come before the moves below, which take the path and contents out of source.
    auto result = RuleEngine::parse(source);
    files_.push_back(ParsedFile{std::move(source), std::move(result)});
    return *this;
  }

  std::vector<Hit> hits() const {
    // These pointers lead into files_, which may move its elements when file() adds another. They
    // are therefore collected afresh on each call and not kept.
    std::vector<const ParsedFile*> selected;
    for (const ParsedFile& parsed : files_) selected.push_back(&parsed);
    // Every stored file is passed as selected, whatever its path, so these tests exercise the
    // check itself and not the choice of files by path.
    return Checker{pack_.rules.front(), pack_, context_, files_}.run(selected);
  }

  std::shared_ptr<RecordingFacts> facts = std::make_shared<RecordingFacts>();

 private:
  RulePack pack_;
  EvaluationContext context_;
  std::vector<ParsedFile> files_;
};

// "line:column" and the values, one text per hit.
std::vector<std::string> described(const std::vector<Hit>& hits) {
  std::vector<std::string> out;
  for (const Hit& hit : hits) {
    std::string text = std::to_string(hit.location.line) + ":" + std::to_string(hit.location.column);
    // Values appear in the order hit.values yields them, and the expected lines rely on that
    // order. An empty value leaves a bare "key=".
    for (const auto& [name, value] : hit.values) text += " " + name + "=" + value;
    out.push_back(text);
  }
  return out;
}

using Lines = std::vector<std::string>;

// --- json-schema ------------------------------------------------------------------

TEST(JSONSchemaCheck, MarkdownWithoutFrontMatterBreaksOnlyASchemaThatNeedsOne) {
  struct Case {
    const char* name;
    std::string params;
    Lines expected;
  };
  // Without front matter there is nothing to point at, so the hit stands at 1:1 with an empty key.
  // A schema complains only if absence breaks it: a non-empty required list or type "object" does,
  // while a type that also admits null, or an empty required list, doesn't.
  const Case cases[] = {
      {"required keys", R"({"schema":{"required":["name"]}})", {"1:1 detail=The file has no front matter key="}},
      {"its own message",
       R"({"schema":{"required":["name"],"message":"Add a front matter"}})",
       {"1:1 detail=Add a front matter key="}},
      {"type object", R"({"schema":{"type":"object"}})", {"1:1 detail=The file has no front matter key="}},
      {"type object or null", R"({"schema":{"type":["object","null"]}})", {}},
      {"empty required", R"({"schema":{"required":[],"properties":{}}})", {}},
      // A file without front matter has none of the selected part to check.
      {"selected part", R"({"select":"hooks","schema":{"type":"object","required":["PreToolUse"]}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(OneRule("json-schema", c.params).file("/p/SKILL.md", "# Skill\n").hits()), c.expected);
  }
}

TEST(JSONSchemaCheck, ReportsEachViolationOfTheFrontMatterOrTree) {
  const std::string params =
      R"({"schema":{"type":"object","required":["description"],"properties":{"name":{"type":"string"}}}})";
  EXPECT_EQ(described(OneRule("json-schema", params).file("/p/SKILL.md", "---\nname: 3\n---\nBody\n").hits()),
            (Lines{"2:1 detail=The required key `description` is missing key=",
                   "2:7 detail=`name` should be a string, not a whole number key=name"}));
  EXPECT_EQ(described(OneRule("json-schema", params).file("/p/a.toml", "description = \"d\"\nname = [1]\n").hits()),
            (Lines{"2:8 detail=`name` should be a string, not a list key=name"}));
}

TEST(JSONSchemaCheck, ChecksTheSelectedValuesOrTheWholeDocument) {
  const std::string json = R"({"mcpServers": {"fs": {"args": []}, "db": {"command": "pg"}}})";
  struct Case {
    const char* name;
    std::string select;
    Lines expected;
  };
  // Only fs lacks "command", so the wildcard gives one hit, at the brace that opens its object,
  // column 23. A valid selector that matches nothing leaves nothing to check, but one that can't
  // be parsed falls back to the root, which has no "command" either.
  const Case cases[] = {
      {"each selected value",
       "mcpServers.*",
       {"1:23 detail=`mcpServers.fs` is missing the required key `command` key=mcpServers.fs"}},
      {"a key the file lacks", "servers.*", {}},
      {"a selector that does not parse checks the root",
       "mcpServers[",
       {"1:1 detail=The required key `command` is missing key="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string params = R"({"select":")" + c.select + R"(","schema":{"required":["command"]}})";
    EXPECT_EQ(described(OneRule("json-schema", params).file("/p/.mcp.json", json).hits()), c.expected);
  }
}

TEST(JSONSchemaCheck, PassesOverTextAndFilesThatDidNotParse) {
  const std::string params = R"({"schema":{"type":"object","required":["a"]}})";
  EXPECT_TRUE(OneRule("json-schema", params).file("/p/notes.txt", "a").file("/p/bad.json", "{").hits().empty());
  // Without params there is no schema, so even a list at the root passes.
  EXPECT_TRUE(OneRule("json-schema", "").file("/p/a.json", "[]").hits().empty());
}

// --- key-deprecated ----------------------------------------------------------------

TEST(KeyDeprecatedCheck, ReportsEachSelectorsMatchesInListOrder) {
  const std::string json = "{\"x\": \"plain\",\n \"a\": {\"b\": {\"c\": [1, \"two\"]}}, \"list\": [null]}";
  EXPECT_EQ(
      described(OneRule("key-deprecated", R"({"keys":["a.b","bad[","x","list[0]"]})").file("/p/a.json", json).hits()),
      (Lines{"2:8 key=a.b value={\"c\":[1,\"two\"]}", "1:2 key=x value=plain", "2:42 key=list[0] value=null"}));
}

TEST(KeyDeprecatedCheck, GivesNothingWithoutADocumentRoot) {
  EXPECT_TRUE(OneRule("key-deprecated", R"({"keys":["$"]})")
                  .file("/p/a.md", "no front matter\n")
                  .file("/p/a.txt", "x")
                  .file("/p/a.json", "{")
                  .hits()
                  .empty());
  // Empty front matter differs from none: it gives an empty object as root, which "$" selects at
  // 2:1.
  EXPECT_EQ(described(OneRule("key-deprecated", R"({"keys":["$"]})").file("/p/a.md", "---\n---\n").hits()),
            (Lines{"2:1 key= value={}"}));
}

// --- key-allowed -------------------------------------------------------------------

TEST(KeyAllowedCheck, ReportsUnknownKeysWithASuggestion) {
  const std::string json = R"({"pretooluse": 1, "Stop": 2, "note": 3, "Pre_Tool_Use": 4, "Other": 5})";
  struct Case {
    const char* name;
    std::string params;
    std::string tool;
    Lines expected;
  };
  // Suggestions ignore case and underscores, so both pretooluse and Pre_Tool_Use lead to
  // PreToolUse, while an alias for the exact key wins over that. With allowedFrom the tool's
  // events replace the allowed list: note and Other are listed there and still reported. No usable
  // list means no hits, since otherwise every key would count as unknown.
  const Case cases[] = {
      {"normalised suggestion",
       R"({"allowed":["PreToolUse","Stop"],"ignoreKeys":["note"]})",
       "claude",
       {"1:2 key=pretooluse suggestion=PreToolUse tool=Claude Code",
        "1:41 key=Pre_Tool_Use suggestion=PreToolUse tool=Claude Code", "1:60 key=Other suggestion= tool=Claude Code"}},
      {"an alias goes first",
       R"({"allowed":["PreToolUse","Stop"],"ignoreKeys":["note"],"aliases":{"pretooluse":"Stop"}})",
       "claude",
       {"1:2 key=pretooluse suggestion=Stop tool=Claude Code",
        "1:41 key=Pre_Tool_Use suggestion=PreToolUse tool=Claude Code", "1:60 key=Other suggestion= tool=Claude Code"}},
      {"the tool's hook events",
       R"({"allowedFrom":"hookEvents","allowed":["note","Other"]})",
       "claude",
       {"1:2 key=pretooluse suggestion=PreToolUse tool=Claude Code", "1:30 key=note suggestion= tool=Claude Code",
        "1:41 key=Pre_Tool_Use suggestion=PreToolUse tool=Claude Code", "1:60 key=Other suggestion= tool=Claude Code"}},
      {"an unknown tool is named by its id",
       R"({"allowed":["Stop","note","Other","pretooluse"]})",
       "nosuch",
       {"1:41 key=Pre_Tool_Use suggestion=pretooluse tool=nosuch"}},
      {"hook events of an unknown tool switch the check off", R"({"allowedFrom":"hookEvents"})", "nosuch", {}},
      {"an empty list switches the check off", R"({"allowed":[]})", "claude", {}},
      {"no params", "", "claude", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneRule rule("key-allowed", c.params, R"("tool":")" + c.tool + "\"");
    EXPECT_EQ(described(rule.file("/p/hooks.json", json).hits()), c.expected);
  }
}

TEST(KeyAllowedCheck, LooksOnlyAtSelectedObjects) {
  // The selector joins three paths with "|", but only hooks leads to an object. "Bogus" as a list
  // element or as a string is a value and not a key, so it isn't reported.
  const std::string json = "{\"hooks\": {\"Stop\": [], \"Bogus\": []},\n \"list\": [\"Bogus\"], \"text\": \"Bogus\"}";
  EXPECT_EQ(described(OneRule("key-allowed", R"({"allowedFrom":"hookEvents","select":"hooks | list | text"})")
                          .file("/p/settings.json", json)
                          .hits()),
            (Lines{"1:24 key=Bogus suggestion= tool=Claude Code"}));
}

// --- regex ---------------------------------------------------------------------------

TEST(RegexCheck, ReportsTheFirstMatchOfEachLineAtItsCharacterColumn) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string contents;
    Lines expected;
  };
  // An e with its combining accent is one column and the joined emoji another, so after the space
  // tok stands at column 4. Without a multi-line flag "^tok" matches only at the start of the
  // text. The pattern x* also matches the empty string, so the walk must step forward by itself or
  // it would stay in one place.
  const Case cases[] = {
      {"two matches on line 3, one on line 5",
       "tok",
       "a\nb\nxx tok tok\nc\n  tok\n",
       {"3:4 match=tok value=tok", "5:3 match=tok value=tok"}},
      {"columns count characters", "tok", "e\u0301\U0001F469\u200D\U0001F4BB tok", {"1:4 match=tok value=tok"}},
      {"windows line endings", "tok", "a\r\nb\r\n\ttok\r\n", {"3:2 match=tok value=tok"}},
      {"a match at the very start", "^tok", "tok\ntok", {"1:1 match=tok value=tok"}},
      {"a match over a line break counts where it starts", "b\\nc", "ab\ncd", {"1:2 match=b\nc value=b\nc"}},
      {"empty matches walk on", "x*", "ab\nc", {"1:1 match= value=", "2:1 match= value="}},
      {"no match", "absent", "text", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string params = R"({"pattern":")" + c.pattern + R"("})";
    EXPECT_EQ(described(OneRule("regex", params).file("/p/notes.txt", c.contents).hits()), c.expected);
  }
}

// The walk from match to match must find what one full search finds: the
// same matches, so the same first match on each line.
TEST(RegexCheck, WalksTheMatchesAsAFullSearchDoes) {
  struct Case {
    std::string pattern;
    std::string text;
  };
  // Several patterns look behind or at line boundaries, such as (?<=a)b* and (?m)^. They go wrong
  // if the search continues on a cut-off remainder of the text instead of at an offset within the
  // whole.
  const Case cases[] = {
      {"x*", "axxb\n\nxx\n"},       {"(?m)^", "a\n\nb\n"},
      {"(?m)$", "a\r\nb\r\n"},      {"\\b", "one two\nthree"},
      {"(?<=a)b*", "ab abb\nb ab"}, {"a[^z]*?b", "a\nb a b\na\n\nb b"},
      {"\\s+", " \t\n \r\n x \n"},  {"\u00e9|e\u0301", "cafe\u0301 caf\u00e9\n\u00e9"},
      {"(?s).{3}", "ab\ncd\ne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex.has_value());
    Lines expected;
    int64_t lastLine = 0;
    for (const RegexMatch& match : regex->allMatches(c.text)) {
      const std::string_view before = std::string_view(c.text).substr(0, match.begin);
      const int64_t line = 1 + std::count(before.begin(), before.end(), '\n');
      if (line == lastLine) continue;
      lastLine = line;
      const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
      expected.push_back(std::to_string(line) + ":" + std::to_string(1 + graphemeCount(before.substr(lineStart))));
    }
    // Fewer than two lines would not show whether the walk goes on correctly after a first hit.
    ASSERT_GE(expected.size(), 2u);
    Lines actual;
    const std::string params = R"({"pattern":)" + quotedJSONString(c.pattern) + "}";
    for (const Hit& hit : OneRule("regex", params).file("/p/a", c.text).hits()) {
      actual.push_back(std::to_string(hit.location.line) + ":" + std::to_string(hit.location.column));
    }
    EXPECT_EQ(actual, expected);
  }
}

// A placeholder in Markdown's code is the code's own: with "skipCode" a
// match starting in a fenced block (one left open runs to the end) or in
// inline code (one left open runs to the end of its line) counts for nothing,
// and the walk goes on after it.
TEST(RegexCheck, PassesOverMarkdownCodeWhenAsked) {
  const std::string text = "`$B` then $C\n```sh\n$D\n```\n$G `open $E\n`$H`\n~~~\n$F\n";
  // A match in code doesn't use up its line's single hit: $B is passed over and $C is reported on
  // the same line. The backtick before $E has no partner, so $E counts as code, and the open ~~~
  // fence covers $F.
  EXPECT_EQ(described(OneRule("regex", R"({"pattern":"\\$[A-Z]","skipCode":true})").file("/p/c.md", text).hits()),
            (Lines{"1:11 match=$C value=$C", "5:1 match=$G value=$G"}));
  EXPECT_EQ(described(OneRule("regex", R"({"pattern":"\\$[A-Z]"})").file("/p/c.md", text).hits()),
            (Lines{"1:2 match=$B value=$B", "3:1 match=$D value=$D", "5:1 match=$G value=$G", "6:2 match=$H value=$H",
                   "8:1 match=$F value=$F"}));
}

TEST(RegexCheck, SearchesFilesThatDidNotParse) {
  EXPECT_EQ(
      described(OneRule("regex", R"({"pattern":"sk-[a-z]+"})").file("/p/bad.json", "{\n\"k\": \"sk-abc\"").hits()),
      (Lines{"2:7 match=sk-abc value=sk-abc"}));
}

TEST(RegexCheck, SearchesSelectedTextValuesOnce) {
  const std::string json =
      "{\"env\": {\"A\": \"sk-one sk-two\", \"B\": \"sk-three\",\n \"C\": 7, \"D\": \"sk-four\"}, \"sk-key\": 1}";
  // Each selected string gives at most one hit, so sk-two isn't reported. The location is the
  // string's opening quote, column 15, and not the match inside it, while the value is the whole
  // string. The number at C and the text outside env are not searched.
  EXPECT_EQ(described(OneRule("regex", R"({"pattern":"sk-[a-z]+","select":"env.*"})").file("/p/a.json", json).hits()),
            (Lines{"1:15 key=env.A match=sk-one value=sk-one sk-two", "2:15 key=env.D match=sk-four value=sk-four"}));
  // A root that is no text gives nothing, however the selector reads.
  EXPECT_TRUE(OneRule("regex", R"({"pattern":"sk-","select":"env["})").file("/p/a.json", json).hits().empty());
}

// With decodedStrings a tree's strings are matched as they read, each after
// its key or the string element before it, and a hit points where the match
// starts in the file, through escapes; other files are searched as text.
TEST(RegexCheck, DecodedStringsMatchWhatStringsSay) {
  struct Case {
    const char* name;
    std::string path;
    std::string contents;
    Lines expected;
  };
  // The delimiter re is needed because the pattern contains a parenthesis followed by a quote,
  // which would end a plain raw string. The look-behinds expect JSON's form, key": ", and the
  // look-ahead a closing quote. A TOML line such as key = "x1" must match as well, so its strings
  // have to be searched in that same form.
  const std::string rule =
      R"re({"pattern":"(?<=key\": \"|--key\", \"|-H \"k: )x[0-9]+(?=\")","decodedStrings":true})re";
  // In the multi-line TOML string the backslash at the line's end removes the line break and the
  // indentation, so x2 directly follows "k: ". The hit still points to where x2 stands in the
  // file, 4:4.
  const Case cases[] = {
      {"closing quote escaped",
       "/p/a.json",
       "{\"allow\": [\"Bash(curl -H \\\"k: x12\\\")\"]}",
       {"1:31 match=x12 value=x12"}},
      {"after its key", "/p/a.json", "{\n  \"key\": \"x7\"}", {"2:11 match=x7 value=x7"}},
      {"after the element before", "/p/a.json", "[\"--key\",\n \"x8\"]", {"2:3 match=x8 value=x8"}},
      {"escapes before the match",
       "/p/a.json",
       "{\"a\": \"\\u00e9\\ud83d\\ude00 -H \\\"k: x9\\\"\"}",
       {"1:35 match=x9 value=x9"}},
      {"TOML key and multi-line string",
       "/p/a.toml",
       "key = \"x1\"\nb = \"\"\"\n-H \"k: \\\n   x2\"\"\"\n",
       {"1:8 match=x1 value=x1", "4:4 match=x2 value=x2"}},
      {"TOML literal string", "/p/a.toml", "[t]\nkey = 'x3'\n", {"2:8 match=x3 value=x3"}},
      {"a key elsewhere is no context", "/p/a.json", "{\"key\": 1, \"b\": \"x4\"}", {}},
      {"Markdown as text", "/p/a.md", "key\": \"x5\"", {"1:8 match=x5 value=x5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(OneRule("regex", rule).file(c.path, c.contents).hits()), c.expected);
  }
}

TEST(RegexCheck, RawOffsetsFollowEscapes) {
  struct Case {
    std::string text;
    std::size_t decoded;
    std::size_t expected;
  };
  const Case cases[] = {
      {"\"abc\"", 2, 3},
      {"\"a\\\"b\"", 2, 4},
      {"\"\\u00e9x\"", 2, 7},
      {"\"\\u00e9x\"", 1, 1},  // inside the escape's bytes: the escape's start
      {"\"\\ud83d\\ude00x\"", 4, 13},
      {"'a\\b'", 2, 3},
      {"\"\"\"\nab\"\"\"", 1, 5},
      {"\"\"\"a\\\n  b\"\"\"", 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rawOffsetOfDecoded(c.text, 0, c.decoded), c.expected);
  }
}

TEST(RegexCheck, HonoursTheGitFilters) {
  struct Case {
    const char* name;
    std::string flags;
    Lines expected;
    std::size_t questions;
  };
  // Two files contain an x, so a filter costs two questions. With both flags each file is still
  // asked about, but neither answer can satisfy them.
  const Case cases[] = {
      {"no filter asks nothing", "", {"/r/tracked.txt", "/r/other.txt"}, 0},
      {"only tracked", R"(,"onlyGitTracked":true)", {"/r/tracked.txt"}, 2},
      {"skip tracked", R"(,"skipGitTracked":true)", {"/r/other.txt"}, 2},
      {"both never report", R"(,"onlyGitTracked":true,"skipGitTracked":true)", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneRule rule("regex", R"({"pattern":"x")" + c.flags + "}");
    rule.facts->git["/r/tracked.txt"] = GitFileStatus::tracked();
    // git is asked only about files the pattern found something in.
    rule.file("/r/tracked.txt", "x").file("/r/other.txt", "x").file("/r/clean.txt", "y");
    Lines paths;
    for (const Hit& hit : rule.hits()) paths.push_back(hit.path);
    EXPECT_EQ(paths, c.expected);
    EXPECT_EQ(rule.facts->calls().size(), c.questions);
  }
}

TEST(RegexCheck, PatternOptions) {
  EXPECT_EQ(described(OneRule("regex", R"({"pattern":"TOKEN","caseInsensitive":true})").file("/p/a", "a token").hits()),
            (Lines{"1:3 match=token value=token"}));
  EXPECT_TRUE(OneRule("regex", R"({"pattern":"TOKEN"})").file("/p/a", "a token").hits().empty());
  // A pattern that doesn't compile gives no hits and isn't searched for as plain text, although
  // the file contains exactly those characters.
  EXPECT_TRUE(OneRule("regex", R"({"pattern":"(unclosed"})").file("/p/a", "(unclosed").hits().empty());
  EXPECT_TRUE(OneRule("regex", R"({"select":"a"})").file("/p/a", "a").hits().empty());
}

TEST(RegexCheck, ASearchThatRunsOutOfTimeSaysSoInsteadOfFindingNothing) {
  // The second search of the text, and the search of the second value,
  // backtrack without end: the walk stops there, keeping the hits found
  // before it, and ends with one hit that says the file wasn't searched through.
  const std::string stuck = std::string(40, 'a') + "!b";
  struct Case {
    const char* name;
    std::string params;
    std::string path;
    std::string contents;
  };
  // The 40 letters a can be divided among the nested repeats in 2^39 ways, and the "!" defeats
  // each of them. The b after it means the search can't be given up merely because no b is left.
  // The last "ab" would match, but the walk stops before reaching it.
  const Case cases[] = {
      {"whole text", R"({"pattern":"(a+)+b"})", "/p/a", "ab\n" + stuck + "\nab\n"},
      {"selected values", R"({"pattern":"(a+)+b","select":"v[*]"})", "/p/a.json",
       "{\"v\": [\"ab\",\n \"" + stuck + "\", \"ab\"]}"},
      {"decoded strings", R"({"pattern":"(a+)+b","decodedStrings":true})", "/p/a.json",
       "{\"v\": [\"ab\",\n \"" + stuck + "\", \"ab\"]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Hit> hits = OneRule("regex", c.params).file(c.path, c.contents).hits();
    // One hit for the first "ab" and one marked unfinished. A third would mean the walk went on
    // after giving up.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FALSE(hits[0].unfinished);
    EXPECT_EQ(hits[0].location.line, 1);
    EXPECT_TRUE(hits[1].unfinished);
    EXPECT_EQ(hits[1].path, c.path);
  }
}

// A matched key name is the user's own structure and shows whole; a matched
// value is cut as a secret would be.
TEST(RegexCheck, ShowsAMatchedKeyWholeAndCutsAValue) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string contents;
    Lines expected;
  };
  // A quoted match counts as a key when a colon follows it in the file. The colon inside "x:y"
  // belongs to another string and doesn't make the value before it a key. When one match covers
  // key and value, the location is the key's but the cut value is shown.
  const Case cases[] = {
      {"a dotted key",
       R"(\"ui\\.[a-zA-Z.]*\"(?=\\s*:))",
       "{\n  \"ui.accessibility.disableLoadingPhrases\" : true}",
       {"2:3 match=ui.accessibility.disableLoadingPhrases value=ui.accessibility.disableLoadingPhrases"}},
      {"a value",
       R"(\"sk-[a-z]*\")",
       "{\"key\": \"sk-abcdefghijklmnop\"}",
       {"1:9 match=sk-abcde\u2026 value=sk-abcde\u2026"}},
      {"a value before a colon inside its text",
       R"(\"sk-[a-z]*\")",
       "[\"sk-abcdefghijklmnop\",\n\"x:y\"]",
       {"1:2 match=sk-abcde\u2026 value=sk-abcde\u2026"}},
      {"a key and its value in one match",
       R"(\"token\": \"[a-z]*\")",
       "{\"token\": \"abcdefghijklmnop\"}",
       {"1:2 match=abcdefgh\u2026 value=abcdefgh\u2026"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneRule rule("regex", R"({"pattern":")" + c.pattern + R"("})");
    rule.file("/r/settings.json", c.contents);
    EXPECT_EQ(described(rule.hits()), c.expected);
  }
}

TEST(Checker, PassesOverAFileWithANamedFileBeside) {
  OneRule rule("regex", R"({"pattern":"x","skipBeside":[".plugin/plugin.json","other"]})");
  // The named path is looked up from the directory of the checked file. In /r/own the file exists
  // and its neighbour is skipped, while /r/plain has only the .plugin directory, which is not
  // enough.
  rule.facts->files["/r/own/.plugin/plugin.json"] = FileStatus::file(false);
  rule.facts->files["/r/plain/.plugin"] = FileStatus::directory();
  rule.file("/r/own/.mcp.json", "x").file("/r/plain/.mcp.json", "x");
  Lines paths;
  for (const Hit& hit : rule.hits()) paths.push_back(hit.path);
  EXPECT_EQ(paths, Lines{"/r/plain/.mcp.json"});
}

TEST(MatchDisplay, ShowsQuotedValuesAndShortensLongOnes) {
  struct Case {
    std::string matched;
    std::string expected;
  };
  // The last non-empty quoted part is shown, otherwise the match with the white space around it
  // removed. Up to ten characters stay whole; eleven or more become the first eight and an
  // ellipsis. Characters are counted as a reader sees them: two joined emoji and nine accented
  // letters make eleven, so both emoji and six letters remain.
  const Case cases[] = {
      {"apiKey: \"abcdefghijklmnop\"", "abcdefgh\u2026"},
      {"abcdefghijk", "abcdefgh\u2026"},
      {"abcdefghij", "abcdefghij"},
      {"  \n key \r\n", "key"},
      {"a \"\" b", "a \"\" b"},
      {"\"one\" and \"two\"", "two"},
      {"x \"open", "x \"open"},
      {"\U0001F469\u200D\U0001F4BB\U0001F469\u200D\U0001F4BBe\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e"
       "\u0301",
       "\U0001F469\u200D\U0001F4BB\U0001F469\u200D\U0001F4BBe\u0301e\u0301e\u0301e\u0301e\u0301e\u0301\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matched);
    EXPECT_EQ(matchDisplay(c.matched), c.expected);
  }
}

}  // namespace
}  // namespace lanternwick
