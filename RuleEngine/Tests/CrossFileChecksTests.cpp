/*
 * Tests for the checks that compare files with one another or measure one file: server definitions
 * that differ between tools, paired instruction files that drift apart, files over a size limit,
 * and references to files that don't exist. Most tests build a CheckRun from a check's name and
 * its JSON parameters, add files held in memory, run it and compare the hits' paths, places and
 * values. Hits are compared by position, so the order of the add calls matters. Whether a
 * referenced file exists is answered by the run's recorded facts, not by the disk. The functions
 * that word, mask or resolve text are also called directly.
 */
#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"
#include "RuleEngine/Tests/Support/RuleCheckRun.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

using Values = std::map<std::string, std::string>;

// The names matter as well as the ids: the messages below show "Codex" for the id "codex".
constexpr std::string_view threeTools =
    R"([{"id":"claude","name":"Claude Code","hookEvents":[],"configFiles":[],"leftovers":[]},)"
    R"({"id":"cursor","name":"Cursor","hookEvents":[],"configFiles":[],"leftovers":[]},)"
    R"({"id":"codex","name":"Codex","hookEvents":[],"configFiles":[],"leftovers":[]}])";

// Files of the given tools (Claude Code when none are given), outside any
// project, in a pack of three tools.
struct CheckRun : RuleCheckRun {
  CheckRun(std::string_view check, std::string_view params) : RuleCheckRun(check, params, threeTools) {}

  // This hides the base class's function of the same name, so the call inside has to be qualified.
  void add(std::string path, std::string contents, std::vector<std::string> tools = {"claude"}) {
    RuleCheckRun::add(SourceFile{std::move(path), std::move(contents), std::nullopt, std::move(tools), std::nullopt});
  }
};

// --- duplicate-across-tools ---------------------------------------------------------------

constexpr std::string_view serverSelectors =
    R"({"selectors":{"claude":["mcpServers.*"],"cursor":["mcpServers.*"],"codex":["mcp_servers.*"]}})";

// Cursor's extra `env` must not count as a difference, and the TOML table must equal the JSON
// objects. The comparison therefore has to work on parsed values rather than on the files' text.
TEST(DuplicateAcrossTools, GivesNothingWhenTheToolsAgreeOnTheComparedValues) {
  CheckRun run("duplicate-across-tools", serverSelectors);
  run.add("/home/u/.claude.json", R"({"mcpServers": {"x": {"command": "npx", "args": ["-y", "s"]}}})", {"claude"});
  run.add("/home/u/.cursor/mcp.json",
          R"({"mcpServers": {"x": {"command": "npx", "args": ["-y", "s"], "env": {"A": "1"}}}})", {"cursor"});
  run.add("/home/u/.codex/config.toml", "[mcp_servers.x]\ncommand = \"npx\"\nargs = [\"-y\", \"s\"]\n", {"codex"});
  EXPECT_TRUE(run.run().empty());
}

TEST(DuplicateAcrossTools, ReportsEachSideWhenOneToolAddsAnArgument) {
  CheckRun run("duplicate-across-tools", serverSelectors);
  run.add("/home/u/.claude.json", "{\"mcpServers\": {\n  \"x\": {\"command\": \"npx\", \"args\": [\"-y\", \"s\"]}}}",
          {"claude"});
  run.add("/home/u/.codex/config.toml", "[mcp_servers.x]\ncommand = \"npx\"\nargs = [\"-y\", \"s\", \"--verbose\"]\n",
          {"codex"});
  const auto hits = run.run();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, "/home/u/.claude.json");
  EXPECT_EQ(hits[0].location, (SourceLocation{2, 3}));  // the server's name
  // `value` is the hit's own definition and `tools` names the other side. `detail` begins with the
  // hit's own definition, so the second hit below has the same two parts in reverse order.
  EXPECT_EQ(hits[0].values, (Values{{"key", "x"},
                                    {"name", "x"},
                                    {"tool", "Claude Code"},
                                    {"tools", "Codex"},
                                    {"value", "`npx -y s`"},
                                    {"detail", "Claude Code runs `npx -y s`; Codex runs `npx -y s --verbose`"}}));
  EXPECT_EQ(hits[1].path, "/home/u/.codex/config.toml");
  // Places count from one: "[mcp_servers." takes 13 characters, so the name `x` stands at column
  // 14.
  EXPECT_EQ(hits[1].location, (SourceLocation{1, 14}));
  EXPECT_EQ(hits[1].values.at("detail"), "Codex runs `npx -y s --verbose`; Claude Code runs `npx -y s`");
  EXPECT_EQ(hits[1].values.at("tools"), "Claude Code");
}

TEST(DuplicateAcrossTools, NeverComparesOneToolsOwnDefinitionsAndNamesEveryOtherDefinition) {
  CheckRun run("duplicate-across-tools", serverSelectors);
  run.add("/home/u/.claude.json", R"({"mcpServers": {"x": {"command": "a"}}})", {"claude"});
  run.add("/work/p/.mcp.json", R"({"mcpServers": {"x": {"command": "b"}}})", {"claude"});
  run.add("/home/u/.codex/config.toml", "[mcp_servers.x]\ncommand = \"c\"\n", {"codex"});
  const auto hits = run.run();
  // `a` and `b` differ but belong to the same tool, so neither hit mentions the other. All three
  // definitions are reported because each disagrees with one of another tool.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].values.at("detail"), "Claude Code runs `a`; Codex runs `c`");
  EXPECT_EQ(hits[1].values.at("detail"), "Claude Code runs `b`; Codex runs `c`");
  EXPECT_EQ(hits[2].values.at("detail"), "Codex runs `c`; Claude Code runs `a`; Claude Code runs `b`");
  // The tool is named once, although two of its definitions are quoted in the detail.
  EXPECT_EQ(hits[2].values.at("tools"), "Claude Code");
}

TEST(DuplicateAcrossTools, ComparesOnlyTheChosenKeysAndTellsAnAddressFromNone) {
  struct Case {
    const char* name;
    std::string params;
    std::string cursorServer;
    // The `value` of each expected hit, in the order the files are added; empty when the
    // definitions count as equal.
    std::vector<std::string> expectedValues;
  };
  // Without a `compare` list, a differing `type` is ignored, while a `url` on one side only is a
  // difference. With `compare` set to the command alone, the arguments "s" and "other" no longer
  // matter.
  const Case cases[] = {
      {"another member differs",
       std::string(serverSelectors),
       R"({"command": "npx", "args": ["s"], "type": "stdio"})",
       {}},
      {"an address against none",
       std::string(serverSelectors),
       R"({"command": "npx", "args": ["s"], "url": "https://mcp.test/x"})",
       {"`npx s`", "`https://mcp.test/x`"}},
      {"arguments left out of the comparison",
       R"({"compare":["command"],"selectors":{"claude":["mcpServers.*"],"cursor":["mcpServers.*"]}})",
       R"({"command": "npx", "args": ["other"]})",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run("duplicate-across-tools", c.params);
    run.add("/home/u/.claude.json", R"({"mcpServers": {"x": {"command": "npx", "args": ["s"]}}})", {"claude"});
    // The case's text is spliced in as the whole object of server `x`, so it has to be valid JSON
    // by itself.
    run.add("/home/u/.cursor/mcp.json", R"({"mcpServers": {"x": )" + c.cursorServer + "}}", {"cursor"});
    std::vector<std::string> values;
    for (const Hit& hit : run.run()) values.push_back(hit.values.at("value"));
    EXPECT_EQ(values, c.expectedValues);
  }
}

TEST(DuplicateAcrossTools, MakesEntriesOnlyFromNamedObjectsOfParsedFiles) {
  // Beside the usual selector, `[*]` reaches list elements, which have no key to serve as a name,
  // and `bad[` is malformed. Neither may add an entry or stop the good selector from working.
  CheckRun run("duplicate-across-tools",
               R"({"selectors":{"claude":["mcpServers.*","[*]","bad["],"cursor":["mcpServers.*"],"gemini":["*"]}})");
  // Here `s` is a string, not an object. That leaves Cursor's `s` with nothing to differ from, so
  // the name is missing from the results.
  run.add("/a/.claude.json", R"({"mcpServers": {"s": "npx", "z": {"command": "1"}, "y": {"command": "1"}}})",
          {"claude"});
  run.add("/a/list.json", R"([{"command": "2"}])", {"claude"});
  // The trailing comma makes this file fail to parse. If its `z` were read all the same, "z
  // Cursor" would be found twice.
  run.add("/a/broken.json", R"({"mcpServers": {"z": {"command": "3"},}})", {"cursor"});
  // The id `unknown` has no selectors, so this file gives entries for Cursor alone.
  run.add("/a/mcp.json", R"({"mcpServers": {"s": {"command": "4"}, "y": {"command": "5"}, "z": {"command": "6"}}})",
          {"cursor", "unknown"});
  run.add("/a/g.json", R"({"y": {"command": "7"}})", {"gemini"});
  std::vector<std::string> found;
  for (const Hit& hit : run.run()) found.push_back(hit.values.at("name") + " " + hit.values.at("tool"));
  // Names in ascending order; a tool missing from the pack is named by its id.
  EXPECT_EQ(found, (std::vector<std::string>{"y Claude Code", "y Cursor", "y gemini", "z Claude Code", "z Cursor"}));
}

TEST(DuplicateAcrossTools, ShowsNoSecretOfTheDefinitionsItQuotes) {
  // This runs the whole engine instead of a CheckRun, so the rule's message and fix templates are
  // filled in and the finished texts can be searched.
  const RulePack pack = packFromJSON("[" +
                                         ruleJSON("dup", "duplicate-across-tools", R"(["**"])", serverSelectors,
                                                  R"("message":"{name}: {detail}","fix":"Make {tools} run {value}")") +
                                         "]",
                                     threeTools);
  const std::vector<SourceFile> files{
      {"/home/u/.claude.json",
       R"({"mcpServers": {"x": {"url": "https://mcp.test/sse?api_key=SECRET1&v=2"}}})",
       std::nullopt,
       {"claude"},
       std::nullopt},
      {"/home/u/.cursor/mcp.json",
       R"({"mcpServers": {"x": {"command": "server", "args": ["--token", "SECRET2"]}}})",
       std::nullopt,
       {"cursor"},
       std::nullopt},
  };
  const auto findings = RuleEngine{pack}.evaluate(files, EvaluationContext{});
  ASSERT_EQ(findings.size(), 2u);
  // In an address the hidden value becomes a percent-encoded ellipsis and the harmless `v=2`
  // stays. In a command line the argument after `--token` becomes a plain ellipsis.
  EXPECT_EQ(findings[0].message,
            "x: Claude Code runs `https://mcp.test/sse?api_key=%E2%80%A6&v=2`; Cursor runs `server --token …`");
  EXPECT_EQ(findings[0].fix, "Make Cursor run `https://mcp.test/sse?api_key=%E2%80%A6&v=2`");
  EXPECT_EQ(findings[1].message,
            "x: Cursor runs `server --token …`; Claude Code runs `https://mcp.test/sse?api_key=%E2%80%A6&v=2`");
  for (const Finding& finding : findings) {
    for (const std::string& text : {finding.message, finding.fix, finding.title}) {
      // Both hidden values begin with the same word, so one search covers either of them.
      EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    }
  }
}

TEST(DuplicateAcrossTools, StillTellsDefinitionsApartByTheSecretsItHides) {
  CheckRun run("duplicate-across-tools", serverSelectors);
  run.add("/home/u/.claude.json", R"({"mcpServers": {"x": {"command": "s", "args": ["--token", "old"]}}})", {"claude"});
  run.add("/home/u/.cursor/mcp.json", R"({"mcpServers": {"x": {"command": "s", "args": ["--token", "new"]}}})",
          {"cursor"});
  const auto hits = run.run();
  ASSERT_EQ(hits.size(), 2u);
  // Both sides read the same once masked. That there are hits at all shows the comparison uses the
  // real arguments and the masking comes only when they are quoted.
  EXPECT_EQ(hits[0].values.at("detail"), "Claude Code runs `s --token …`; Cursor runs `s --token …`");
}

TEST(EntrySummary, QuotesTheAddressOrTheCommandWithItsArguments) {
  struct Case {
    const char* name;
    std::string definition;
    std::string expected;
  };
  // A `url` wins over the command only when it is text: with the number 3 the summary falls back
  // to `npx s`. A missing command is shown as "?", and arguments that are no list are left out.
  // List items that aren't text are written as JSON. Masking has to see command and arguments as
  // one line: the flag that ends "server --token" hides "abc", the first argument.
  const Case cases[] = {
      {"address", R"({"url": "https://mcp.test/x", "command": "npx"})", "`https://mcp.test/x`"},
      {"address that is no text", R"({"url": 3, "command": "npx", "args": ["s"]})", "`npx s`"},
      {"command and arguments", R"({"command": "npx", "args": ["-y", 1, true, {"a": "b"}]})",
       "`npx -y 1 true {\"a\":\"b\"}`"},
      {"no command", R"({"args": ["s"]})", "`? s`"},
      {"arguments that are no list", R"({"command": "npx", "args": "s"})", "`npx`"},
      {"secret flag at the end of a command line", R"({"command": "server --token", "args": ["abc"]})",
       "`server --token …`"},
      {"secrets inside a command line", R"({"command": "server --api-key k1 --x"})", "`server --api-key … --x`"},
      {"bearer header argument", R"({"command": "s", "args": ["--header", "Authorization: Bearer abc"]})",
       "`s --header Authorization:…`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file{"/a.json", c.definition, std::nullopt, {}, std::nullopt};
    auto parsed = RuleEngine::parse(file);
    // The root is dereferenced next, so a failed parse has to end the test here.
    ASSERT_TRUE(parsed && parsed->root());
    EXPECT_EQ(entrySummary(parsed->root()->value), c.expected);
  }
}

// --- files-drift -----------------------------------------------------------------------------

constexpr std::string_view driftParams = R"({"pair":["CLAUDE.md","AGENTS.md"],"linkedIf":["@AGENTS.md"]})";

TEST(FilesDrift, ReportsPartnersWhoseWordsDiffer) {
  struct Case {
    const char* name;
    std::string first;
    std::optional<std::string> partner;
    std::string expectedDetail;  // empty: no hit
  };
  // Files are compared word by word, with any white space as a separator, Unicode spaces included.
  // Dropping the white space instead would make "ab c" and "a bc" equal. The counts in the message
  // leave out empty lines but include a line of spaces, so "   \nx\n" has 2 lines. The marker from
  // `linkedIf` silences the check from either file.
  const Case cases[] = {
      {"only white space differs", "# Rules\n\nBe kind.\n", "  # Rules\r\nBe \t kind.   \n\n\n", ""},
      {"non-ASCII white space", "Be\xE2\x80\x83kind.", "Be kind.\n", ""},
      {"words run together", "ab c\n", "a bc\n", "CLAUDE.md has 1 line and AGENTS.md has 1 line, and they don't match"},
      {"one more word", "a b\n", "a b c\n", "CLAUDE.md has 1 line and AGENTS.md has 1 line, and they don't match"},
      {"three lines each", "a\nb\nc\n", "a\nb\nd\n",
       "CLAUDE.md has 3 lines and AGENTS.md has 3 lines, and they don't match"},
      {"one line against blank lines", "one\n", "\n\n",
       "CLAUDE.md has 1 line and AGENTS.md is empty, and they don't match"},
      {"a line of spaces counts", "   \nx\n", "y",
       "CLAUDE.md has 2 lines and AGENTS.md has 1 line, and they don't match"},
      {"CR LF line ends", "a\r\nb\r\n", "a\r\nc\r\n",
       "CLAUDE.md has 2 lines and AGENTS.md has 2 lines, and they don't match"},
      {"marker in the file", "See @AGENTS.md\n", "other", ""},
      {"marker in the partner", "other", "Read @AGENTS.md first", ""},
      {"no partner", "a\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run("files-drift", driftParams);
    run.add("/p/CLAUDE.md", c.first);
    if (c.partner) run.add("/p/AGENTS.md", *c.partner);
    const auto hits = run.run();
    if (c.expectedDetail.empty()) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, "/p/CLAUDE.md");
    // The difference belongs to the files as a whole, so the hit points at the start of the first
    // one.
    EXPECT_EQ(hits[0].location, (SourceLocation{1, 1}));
    EXPECT_EQ(hits[0].values, (Values{{"detail", c.expectedDetail}, {"other", "AGENTS.md"}, {"key", "CLAUDE.md"}}));
  }
}

TEST(FilesDrift, RunsFromTheFirstFileOfThePairAndFindsThePartnerInItsOwnFolderAmongAllFiles) {
  CheckRun run("files-drift", driftParams);
  run.add("/p/AGENTS.md", "b");      // 0: the partner, not selected below
  run.add("/p/CLAUDE.md", "a");      // 1
  run.add("/q/CLAUDE.md", "a");      // 2: its partner is in another folder
  run.add("/p/sub/AGENTS.md", "c");  // 3
  run.add("/p/AGENTS.md", "a");      // 4: a second file with the partner's path
  // The indexes choose the files the check starts from, while partners are looked up among all
  // added files. File 1 meets file 0 first and differs from it ("a" against "b"); matching file 4
  // instead would give no hit. File 2 has no partner in /q.
  const auto hits = run.run({1, 2});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].path, "/p/CLAUDE.md");

  // Both chosen files are named AGENTS.md, the second name of the pair, and the check doesn't
  // start from that side.
  EXPECT_TRUE(run.run({0, 3}).empty());
}

TEST(FilesDrift, NeedsAPairOfExactlyTwoNames) {
  // The two files below do differ, so an empty result can only come from the parameters.
  for (const char* params : {"{}", R"({"pair":["CLAUDE.md"]})", R"({"pair":["CLAUDE.md","AGENTS.md","X.md"]})"}) {
    SCOPED_TRACE(params);
    CheckRun run("files-drift", params);
    run.add("/p/CLAUDE.md", "a");
    run.add("/p/AGENTS.md", "b");
    EXPECT_TRUE(run.run().empty());
  }
}

TEST(LineCountText, CountsLinesThatAreNotEmpty) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // CR LF is one line end, so the CR must not make a blank line count as filled. A single space
  // does. One line takes the singular "line".
  const Case cases[] = {
      {"", "A.md is empty"},    {"\n\n\n", "A.md is empty"},      {"\r\n\r\n", "A.md is empty"},
      {"x", "A.md has 1 line"}, {"x\n\ny\n", "A.md has 2 lines"}, {" \n", "A.md has 1 line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(lineCountText("A.md", c.text), c.expected);
  }
}

// --- size ------------------------------------------------------------------------------------

std::string linesText(int count, std::string_view ending = "\n") {
  std::string text;
  // With a plain line feed each line is 5 bytes, so 50 lines make the 250 bytes expected in the
  // case over both limits.
  for (int i = 0; i < count; ++i) text += "line" + std::string(ending);
  return text;
}

TEST(Size, ReportsAFileOverItsLineOrByteLimit) {
  struct Case {
    const char* name;
    std::string params;
    std::string contents;
    std::optional<Hit> expected;
  };
  const std::string path = "/p/CLAUDE.md";
  // `line` is where the hit points, and `value` is the file's line count, even when the byte limit
  // is the one exceeded.
  auto hit = [&](int64_t line, std::string detail, std::string value) {
    return Hit{path,
               SourceLocation{line, 1},
               {{"detail", std::move(detail)}, {"key", "CLAUDE.md"}, {"value", std::move(value)}}};
  };
  const Case cases[] = {
      {"at the line limit", R"({"maxLines":100})", linesText(100), std::nullopt},
      {"at the limit without a final line feed", R"({"maxLines":100})", linesText(99) + "last", std::nullopt},
      {"one line over", R"({"maxLines":100})", linesText(101),
       hit(101, "it's 101 lines long, over the 100 recommended", "101")},
      {"one line over with CR LF", R"({"maxLines":100})", linesText(101, "\r\n"),
       hit(101, "it's 101 lines long, over the 100 recommended", "101")},
      {"a trailing empty line counts", R"({"maxLines":1})", "a\n\n",
       hit(2, "it's 2 lines long, over the 1 recommended", "2")},
      {"a limit below zero points at the first line", R"({"maxLines":-5})", "a",
       hit(1, "it's 1 lines long, over the -5 recommended", "1")},
      {"an empty file has no lines", R"({"maxLines":0})", "", std::nullopt},
      {"at the byte limit", R"({"maxBytes":1536})", std::string(1536, 'x'), std::nullopt},
      {"over the byte limit", R"({"maxBytes":1000})", std::string(1536, 'x'),
       hit(1, "it's 2 KB, and only the first 1000 bytes is read", "1")},
      {"over both limits", R"({"maxLines":10,"maxBytes":100})", linesText(50),
       hit(1, "it's 250 bytes, and only the first 100 bytes is read", "50")},
      {"no limits", "{}", linesText(5000), std::nullopt},
      {"no parameters", "", linesText(5000), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckRun run("size", c.params);
    run.add(path, c.contents);
    const auto hits = run.run();
    if (!c.expected) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], *c.expected);
  }
}

TEST(ByteSizeText, GivesBytesUpTo1023AndRoundedKilobytesAbove) {
  struct Case {
    int64_t count;
    std::string expected;
  };
  // Kilobytes round to the nearest, halves up: 1535 / 1024 is just under 1.5 and gives 1, while
  // 1536 gives 2. The largest value is there because adding 512 before dividing would overflow a
  // signed 64-bit integer. Negative counts stay in bytes.
  const Case cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1535, "1 KB"},
      {1536, "2 KB"},
      {-1, "-1 bytes"},
      {std::numeric_limits<int64_t>::max(), "9007199254740992 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(byteSizeText(c.count), c.expected);
  }
}

// --- markdown-imports ---------------------------------------------------------------------------

constexpr std::string_view instructions =
    "See @README.md and @docs/setup.md.\n"
    "```\n"
    "@inside-fence.md\n"
    "```\n"
    "  ~~~ js\n"
    "@inside-tilde.md\n"
    "~~~\n"
    "Inline `@code.md` here, or mail me@example.com\n"
    "Links @https://x.test/a.md @$HOME/x.md @v1.2 @team @./guides\n"
    "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD @gone/setup.md!\n"
    "(@paren.md) @./rel.txt), @~/home.md, @/abs/file.md\n"
    "@README.md\n";

TEST(MarkdownImports, ReportsReferencesToFilesThatDoNotExist) {
  for (bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    std::string contents(instructions);
    if (crlf) {
      std::string converted;
      // Only the line ends change, so both rounds must give the same places; a CR must not shift a
      // column or end up in a reference.
      for (char c : contents) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
      contents = converted;
    }
    CheckRun run("markdown-imports", "");
    run.add("/p/CLAUDE.md", contents);
    run.facts->files["/p/README.md"] = FileStatus::file(false);
    // A folder counts as an existing target, so `@./guides` gives no hit. Paths not entered here
    // count as missing.
    run.facts->files["/p/guides"] = FileStatus::directory();

    std::vector<std::string> found;
    for (const Hit& hit : run.run()) {
      found.push_back(hit.location.description() + " " + hit.values.at("value") + " | " + hit.values.at("key") + " | " +
                      hit.values.at("detail"));
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "1:20 @docs/setup.md | docs/setup.md | `@docs/setup.md` points to a file that doesn't exist",
                         "10:3 @gone/setup.md | gone/setup.md | `@gone/setup.md` points to a file that doesn't exist",
                         "11:13 @./rel.txt | ./rel.txt | `@./rel.txt` points to a file that doesn't exist",
                         "11:26 @~/home.md | ~/home.md | `@~/home.md` points to a file that doesn't exist",
                         "11:38 @/abs/file.md | /abs/file.md | `@/abs/file.md` points to a file that doesn't exist",
                     }));
    EXPECT_EQ(run.facts->calls(), (std::vector<RecordingFacts::Call>{
                                      {"fileStatus", "/p/README.md"},
                                      {"fileStatus", "/p/docs/setup.md"},
                                      {"fileStatus", "/p/guides"},
                                      {"fileStatus", "/p/gone/setup.md"},
                                      {"fileStatus", "/p/rel.txt"},
                                      {"fileStatus", "/home/u/home.md"},
                                      {"fileStatus", "/abs/file.md"},
                                      {"fileStatus", "/p/README.md"},
                                  }));
  }
}

TEST(MarkdownImports, ReadsTheTextOfAnyFileWhateverItsParse) {
  CheckRun run("markdown-imports", "");
  // Neither the broken JSON here nor the unclosed list in the next file's front matter may keep
  // the check from reading the text.
  run.add("/p/a.json", "{ broken @x.md");
  run.add("/p/b.md", "---\nname: [\n---\n@y.md\n");
  std::vector<std::string> keys;
  for (const Hit& hit : run.run()) keys.push_back(hit.path + " " + hit.values.at("key"));
  EXPECT_EQ(keys, (std::vector<std::string>{"/p/a.json x.md", "/p/b.md y.md"}));
}

TEST(LooksLikeFileReference, WantsAPathOrANameWithAShortExtension) {
  struct Case {
    std::string reference;
    bool expected;
  };
  // A start of "./", "../", "~/" or "/" is enough by itself. Other names need something before the
  // dot, which `.env` lacks, and a short extension: the 8 characters of `a.abcdefgh` pass and the
  // 9 of `a.verylongx` don't. Extensions of digits alone fail, which keeps versions such as `1.2`
  // and `v1.2.3` out, while `a.md5` passes.
  const Case cases[] = {
      {"README.md", true},     {"notes.txt", true},  {"a.md5", true},   {"a.\u00e9", true},
      {"./x", true},           {"../x", true},       {"~/x", true},     {"/x", true},
      {"1.2", false},          {"team", false},      {".env", false},   {"a.", false},
      {"a.verylongx", false},  {"a.abcdefgh", true}, {"a.m-d", false},  {"$X.md", false},
      {"https://x.md", false}, {"", false},          {"v1.2.3", false}, {"a/b.c/d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(looksLikeFileReference(c.reference), c.expected);
  }
}

TEST(MaskInlineCode, BlanksEachCharacterInsideBackquotes) {
  EXPECT_EQ(maskInlineCode("a `b c` d"), "a `   ` d");
  // The emoji and its skin tone are 8 bytes but one character, so they become one space. Text
  // after the code thus keeps its column.
  EXPECT_EQ(maskInlineCode("`\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD`@x"), "` `@x");
  // A backquote that is never closed masks the rest of the text.
  EXPECT_EQ(maskInlineCode("a `bc"), "a `  ");
}

TEST(ResolveImportPath, StartsFromTheHomeFolderTheRootOrTheFilesFolder) {
  EXPECT_EQ(resolveImportPath("~/a.md", "/p/x.md", "/home/u"), "/home/u/a.md");
  // Parent steps are folded away in the result, so "/abs/../b.md" and "/b.md" name the same file
  // to whoever looks it up.
  EXPECT_EQ(resolveImportPath("/abs/../b.md", "/p/x.md", "/home/u"), "/b.md");
  EXPECT_EQ(resolveImportPath("docs/../a.md", "/p/q/x.md", "/home/u"), "/p/q/a.md");
  // A file path without a folder part resolves against the root.
  EXPECT_EQ(resolveImportPath("a.md", "x.md", "/home/u"), "/a.md");
}

}  // namespace
}  // namespace lanternwick
