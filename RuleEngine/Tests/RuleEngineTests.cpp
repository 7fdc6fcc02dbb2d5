#include "RuleEngine/Engine/MessageTemplate.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

// Leaves the format alone, so the ending of the path decides the parser. The default contents are
// an empty object, which parses as JSON and gives checks a root to look at.
SourceFile fileAt(std::string path, std::string contents = "{}") {
  SourceFile file;
  file.path = std::move(path);
  file.contents = std::move(contents);
  return file;
}

// "rule@line:column" for each finding, in the order returned.
std::vector<std::string> places(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& finding : findings) {
    out.push_back(finding.ruleID + "@" + finding.path + ":" + std::to_string(finding.line) + ":" +
                  std::to_string(finding.column));
  }
  return out;
}

// Keeps one entry per finding, so a rule that reports twice shows up twice.
std::vector<std::string> ruleIDs(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& finding : findings) out.push_back(finding.ruleID);
  return out;
}

// --- Parsing ---------------------------------------------------------------------------

TEST(RuleEngineParse, ParsesEachFormatWithItsOwnParser) {
  struct Case {
    const char* name;
    std::string path;
    std::optional<FileFormat> format;
    std::string contents;
    enum { tree, markdown, text, error } expected;
  };
  // The contents {{{ would fail as JSON, so a text result for the directory row shows that its
  // given format beat the .json ending. Quoting top-level values can't rescue b: c: d, because
  // that fault sits one level deeper, and strict markdown still fails.
  const Case cases[] = {
      {"json is strict", "/p/a.json", std::nullopt, "{\"a\":1 // c\n}", Case::error},
      {"jsonc takes comments", "/p/a.jsonc", std::nullopt, "{\"a\":1 // c\n}", Case::tree},
      {"toml", "/p/a.toml", std::nullopt, "a = 1\n", Case::tree},
      {"markdown is strict", "/p/a.md", std::nullopt, "---\na:\n  b: c: d\n---\n", Case::error},
      // Read again as the agents read a front matter that fails: top-level values quoted.
      {"markdown quotes a misread top-level value", "/p/a.md", std::nullopt, "---\na: {b: 1}\n---\n", Case::markdown},
      {"mdc is lenient", "/p/a.mdc", std::nullopt, "---\na: {b: 1}\n---\n", Case::markdown},
      {"other endings are text", "/p/a.yaml", std::nullopt, "{{{", Case::text},
      {"a directory is text", "/p/a.json", FileFormat::directory, "{{{", Case::text},
      {"the given format wins over the ending", "/p/notes.txt", FileFormat::json, "[1]", Case::tree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFile file = fileAt(c.path, c.contents);
    file.format = c.format;
    const auto parsed = RuleEngine::parse(file);
    // A failed ASSERT returns from the whole test, so the rows after it don't run; the trace names
    // the row that stopped it.
    switch (c.expected) {
      case Case::tree: ASSERT_TRUE(parsed && parsed->tree()); break;
      case Case::markdown: ASSERT_TRUE(parsed && parsed->markdown()); break;
      case Case::text: ASSERT_TRUE(parsed && parsed->isText()); break;
      case Case::error: ASSERT_FALSE(parsed); break;
    }
  }
}

TEST(RuleEngineParse, RootIsTheTreeOrTheFrontMatter) {
  const auto tree = RuleEngine::parse(fileAt("/p/a.json", "{\"a\":1}"));
  ASSERT_TRUE(tree);
  // This compares addresses: the root of a tree file is the very same node, not an equal copy.
  EXPECT_EQ(tree->root(), tree->tree());

  const auto withFrontMatter = RuleEngine::parse(fileAt("/p/a.md", "---\nname: x\n---\nBody\n"));
  ASSERT_TRUE(withFrontMatter && withFrontMatter->root());
  EXPECT_EQ(withFrontMatter->root()->location(), (SourceLocation{2, 1}));

  // Markdown without a front matter parses well but has no root, as does plain text. Code that
  // uses root() must allow for null even after a successful parse.
  const auto withoutFrontMatter = RuleEngine::parse(fileAt("/p/a.md", "# Title\n"));
  ASSERT_TRUE(withoutFrontMatter);
  EXPECT_EQ(withoutFrontMatter->root(), nullptr);
  EXPECT_EQ(RuleEngine::parse(fileAt("/p/a.txt", "x"))->root(), nullptr);
}

// A context made without arguments still holds a facts object, so a caller may ask it at once and
// hears that no path is in a repository.
TEST(EvaluationContext, KnowsNothingWhenMadeWithoutFacts) {
  const EvaluationContext context;
  ASSERT_NE(context.facts, nullptr);
  EXPECT_EQ(context.facts->gitStatus("/x"), GitFileStatus::notInRepository());
}

TEST(EvaluationContext, ClearedFactsKnowNothing) {
  const RulePack pack = packFromJSON("[" + ruleJSON("g", "gitignored", R"(["*"])") + "]");
  EvaluationContext context;
  // Null is a state evaluate() has to accept. The gitignored rule is used here because it is one
  // that asks the facts.
  context.facts = nullptr;
  EXPECT_TRUE(RuleEngine{pack}.evaluate({fileAt("/r/.env")}, context).empty());
}

// --- Which rules run ------------------------------------------------------------------

TEST(RuleEngineEvaluate, RunsTheRulesOfTheIdSet) {
  const RulePack pack = packFromJSON("[" + ruleJSON("r1", "present", R"(["*.json"])") + "," +
                                     ruleJSON("r2", "present", R"(["*.json"])") + "]");
  const RuleEngine engine{pack};
  const std::vector<SourceFile> files{fileAt("/p/a.json")};
  struct Case {
    const char* name;
    std::optional<std::set<std::string>> ids;
    std::vector<std::string> expected;
  };
  // A missing set and an empty set mean opposite things: the first sets no limit, the second lets
  // nothing through. An id that the pack doesn't have is passed over without an error.
  const Case cases[] = {
      {"no set runs every rule", std::nullopt, {"r1", "r2"}},
      {"an empty set runs none", std::set<std::string>{}, {}},
      {"a set runs its rules only", std::set<std::string>{"r2", "unknown"}, {"r2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ruleIDs(engine.evaluate(files, EvaluationContext{}, c.ids)), c.expected);
  }
}

TEST(RuleEngineEvaluate, GatesRulesByTheToolVersion) {
  struct Case {
    const char* name;
    std::string versions;
    std::map<std::string, SemVer> installed;
    bool runs;
  };
  // The rule runs when no version of its own tool is known, whatever the range says. Once a
  // version is known the range must be readable and contain it, so 1.9.0 fails >=2.0.0 and an
  // unreadable range blocks the rule.
  const Case cases[] = {
      {"inside the range", ">=2.0.0", {{"claude", SemVer{2, 1, 0}}}, true},
      {"outside the range", ">=2.0.0", {{"claude", SemVer{1, 9, 0}}}, false},
      {"version of another tool only", ">=2.0.0", {{"codex", SemVer{1, 0, 0}}}, true},
      {"no versions known", ">=2.0.0", {}, true},
      {"unreadable range, version known", "not a range", {{"claude", SemVer{2, 1, 0}}}, false},
      {"unreadable range, version unknown", "not a range", {{"codex", SemVer{2, 1, 0}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RulePack pack =
        packFromJSON("[" + ruleJSON("r", "present", R"(["*.json"])", "", R"("versions":")" + c.versions + "\"") + "]");
    EvaluationContext context;
    context.toolVersions = c.installed;
    EXPECT_EQ(RuleEngine{pack}.evaluate({fileAt("/p/a.json")}, context).size(), c.runs ? 1u : 0u);
  }
}

TEST(RuleEngineEvaluate, ChecksAFileOnceWhenSeveralGlobsMatchIt) {
  const RulePack pack =
      packFromJSON("[" + ruleJSON("r", "gitignored", R"(["*.json","~/p/*","/home/me/p/a.json"])") + "]");
  auto facts = std::make_shared<RecordingFacts>();
  facts->git["/home/me/p/a.json"] = GitFileStatus::tracked();
  EvaluationContext context;
  context.home = "/home/me/";
  context.facts = facts;

  const auto findings = RuleEngine{pack}.evaluate({fileAt("/home/me/p/a.json"), fileAt("/home/me/q/b.txt")}, context);

  EXPECT_EQ(places(findings), std::vector<std::string>{"r@/home/me/p/a.json:1:1"});
  // The recorded calls settle it: one question for a.json, and none for b.txt, which no glob
  // matches.
  EXPECT_EQ(facts->calls(), (std::vector<RecordingFacts::Call>{{"gitStatus", "/home/me/p/a.json"}}));
}

TEST(RuleEngineEvaluate, DropsABadGlobAndKeepsTheOthers) {
  // The first two globs never close their bracket or brace. The file named a[bc shows that such a
  // glob is dropped rather than matched letter by letter, while *.toml in the same list still
  // works. An empty list of globs matches no file.
  const RulePack pack = packFromJSON("[" + ruleJSON("bad", "present", R"(["a[bc","{x,y","*.toml"])") + "," +
                                     ruleJSON("none", "present", "[]") + "]");
  const auto findings =
      RuleEngine{pack}.evaluate({fileAt("/p/a[bc"), fileAt("/p/c.toml", ""), fileAt("/p/d.json")}, EvaluationContext{});
  EXPECT_EQ(places(findings), std::vector<std::string>{"bad@/p/c.toml:1:1"});
}

TEST(RuleEngineEvaluate, KeepsTheFirstOfRepeatedFindings) {
  // Both missing keys are reported at the root's place: one finding, the first.
  const RulePack pack =
      packFromJSON("[" + ruleJSON("r", "json-schema", R"(["*.json"])", R"({"schema":{"required":["a","b"]}})") + "]");
  const auto findings = RuleEngine{pack}.evaluate({fileAt("/p/x.json", "\n  {}")}, EvaluationContext{});
  ASSERT_EQ(findings.size(), 1u);
  // The schema lists a before b, so this message shows which of the two findings was kept.
  EXPECT_EQ(findings[0].message, "|The required key `a` is missing");
  EXPECT_EQ(findings[0].line, 2);
  EXPECT_EQ(findings[0].column, 3);
}

// With facts that take questions from any thread and many files, the rules
// run side by side: the findings must be the very ones of a run in order.
TEST(RuleEngineEvaluate, RulesSideBySideFindWhatRulesInOrderFind) {
  // The delimiter x is needed around the pattern: its closing parenthesis followed by a quote
  // would end a plain raw string early.
  const RulePack pack = packFromJSON(
      "[" + ruleJSON("schema", "json-schema", R"(["*.json"])", R"({"schema":{"required":["a"]}})") + "," +
      ruleJSON("pattern", "regex", R"(["**/*.md"])", R"x({"pattern":"to(do|fix)"})x") + "," +
      ruleJSON("parse", "parse", R"(["*.json"])") + "," +
      ruleJSON("schema-b", "json-schema", R"(["/p/1*/x.json"])", R"({"schema":{"required":["b"]}})") + "]");
  std::vector<SourceFile> files;
  // Not a multiple of a slice's files: the last slice of a cut rule is short.
  for (int index = 0; index < 125; ++index) {
    const std::string folder = "/p/" + std::to_string(index);
    // The test for 3 comes first, so index 21 holds a valid file although 7 divides it too. Of the
    // 125 JSON files 42 have the key a, 12 are broken and 71 lack the key, which gives both the
    // schema rules and the parse rule work.
    files.push_back(fileAt(folder + "/x.json", index % 3 == 0 ? "{\"a\": 1}" : index % 7 == 0 ? "{" : "{\"c\": 2}"));
    files.push_back(
        fileAt(folder + "/notes.md", index % 5 == 0 ? "# Notes\n\nsome todo here\nfix later\n" : "nothing"));
  }
  const auto inOrder = std::make_shared<RecordingFacts>();  // takes questions from one thread only
  ASSERT_FALSE(inOrder->answersFromAnyThread());
  const EvaluationContext sideBySide{};  // knows nothing, from any thread
  ASSERT_TRUE(sideBySide.facts->answersFromAnyThread());
  // These facts refuse questions from other threads, which makes the engine run the rules in order
  // and gives the result to compare with.
  const std::vector<Finding> expected = RuleEngine{pack}.evaluate(files, EvaluationContext{"", {}, inOrder});
  EXPECT_GT(expected.size(), 100u);
  // Threads may interleave differently each time, so one matching run would prove little. The
  // places are compared first because their short strings make a failure easier to read than whole
  // findings.
  for (int round = 0; round < 5; ++round) {
    const std::vector<Finding> found = RuleEngine{pack}.evaluate(files, sideBySide);
    ASSERT_EQ(places(found), places(expected));
    ASSERT_EQ(found, expected);
  }
}

// A caller selects by paths while it reads, then drops the files it couldn't
// read: the findings are those of selecting among the files read.
TEST(RuleEngineEvaluate, FilesSelectedBeforeReadingGiveTheSameFindings) {
  const RulePack pack = packFromJSON(
      "[" + ruleJSON("schema", "json-schema", R"(["**/x.json", "~/y.json"])", R"({"schema":{"required":["a"]}})") +
      "," + ruleJSON("pattern", "regex", R"(["**/*.md"])", R"x({"pattern":"to(do|fix)"})x") + "," +
      ruleJSON("named", "present", R"(["/p/1*/x.json", "~/y.json", "/p/notes.md/"])") + "," +
      ruleJSON("none", "present", R"(["a[bc"])") + "]");
  std::vector<std::string> paths;
  std::vector<ParsedFile> files;
  // Holds one entry for each path: its index in files, or the mark for a dropped one. The first
  // folder adds 0, 1, dropped and the second adds 2, 3, dropped. The entries must stay in step
  // with paths, or a selection would point at the wrong files.
  std::vector<std::size_t> moved;
  for (int index = 0; index < 40; ++index) {
    const std::string folder = "/p/" + std::to_string(index);
    for (const std::string& path : {folder + "/x.json", folder + "/notes.md", std::string("/home/me/y.json")}) {
      paths.push_back(path);
      // Every third path couldn't be read.
      if (paths.size() % 3 == 0) {
        moved.push_back(FileSelection::dropped);
        continue;
      }
      moved.push_back(files.size());
      SourceFile file = fileAt(path, index % 2 == 0 ? "{\"a\": 1}\ntodo" : "{}\nfix");
      auto result = RuleEngine::parse(file);
      files.push_back(ParsedFile{std::move(file), std::move(result)});
    }
  }
  const EvaluationContext context{"/home/me", {}, std::make_shared<NoFacts>()};
  const RuleEngine engine{pack};
  // The views point into the strings of paths, so paths must not grow or change from here on.
  const std::vector<std::string_view> views(paths.begin(), paths.end());
  const std::vector<Finding> expected = engine.evaluate(files, context);
  // Two empty lists would also be equal, so this makes sure the comparison has something to
  // compare.
  ASSERT_GT(expected.size(), 20u);
  // The selection is made by index in the full list of paths, and moved() renumbers it to the
  // shorter list of files. Without that step the indexes would not fit the files passed beside it.
  EXPECT_EQ(engine.evaluate(files, engine.select(views, context.home).moved(moved), context), expected);
  // The set of ids goes to both select() and evaluate(), so that the selection and the run speak
  // of the same rules.
  const std::set<std::string> onlyNamed{"named"};
  EXPECT_EQ(engine.evaluate(files, engine.select(views, context.home, onlyNamed).moved(moved), context, onlyNamed),
            engine.evaluate(files, context, onlyNamed));
}

TEST(RuleEngineEvaluate, SortsBySeverityThenPathThenLineThenRuleId) {
  const std::string deprecatedX = R"({"keys":["x"]})";
  const RulePack pack = packFromJSON(
      "[" + ruleJSON("warn", "key-deprecated", R"(["/p/a.json"])", deprecatedX, R"("severity":"warning")") + "," +
      ruleJSON("note", "key-deprecated", R"(["/p/a.json"])", deprecatedX, R"("severity":"info")") + "," +
      ruleJSON("zeta", "key-deprecated", R"(["/p/b.json","/p/c.json"])", deprecatedX) + "," +
      ruleJSON("alpha", "key-deprecated", R"(["/p/b.json","/p/c.json"])", R"({"keys":["y","x"]})") + "]");
  const std::vector<SourceFile> files{
      fileAt("/p/c.json", "{\"x\":1}"),
      fileAt("/p/b.json", "{\n\n\n\"y\":2,\n\n\n\n\n\"x\":1}"),
      fileAt("/p/a.json", "{\n\"x\":1}"),
  };
  // Severity outranks the path: a.json comes last although its path sorts first. At b.json:9:1
  // path, line and column tie, and the rule id puts alpha before zeta.
  EXPECT_EQ(places(RuleEngine{pack}.evaluate(files, EvaluationContext{})),
            (std::vector<std::string>{"alpha@/p/b.json:4:1", "alpha@/p/b.json:9:1", "zeta@/p/b.json:9:1",
                                      "alpha@/p/c.json:1:2", "zeta@/p/c.json:1:2", "warn@/p/a.json:2:1",
                                      "note@/p/a.json:2:1"}));
}

TEST(RuleEngineEvaluate, FillsTheFindingFromTheRuleAndTheHit) {
  const RulePack pack = packFromJSON(
      "[" +
      ruleJSON("r", "key-renamed", R"(["*.json"])", R"({"from":"old","to":"a.new"})",
               R"("tool":"codex","severity":"warning","title":"Old {key}","message":"Rename {key}[[ to {to}]].",)"
               R"("fix":"Use {to} for {value}","source":"https://example.com","changedIn":"2.0.0")") +
      "]");
  const auto findings = RuleEngine{pack}.evaluate({fileAt("/p/a.json", "{\"old\": 1}")}, EvaluationContext{});
  ASSERT_EQ(findings.size(), 1u);
  // The place is that of the old key, in column 2 just after the brace. The optional part of the
  // message stays because {to} has a value, and the fix shows the number 1 as the value found.
  const Finding expected{"r",    "codex", Severity::warning,      "Old {key}",       "/p/a.json",
                         1,      2,       "Rename old to a.new.", "Use a.new for 1", "https://example.com",
                         "2.0.0"};
  EXPECT_EQ(findings[0], expected);
}

// --- The engine's own checks ------------------------------------------------------------

TEST(RuleEngineChecks, ParseReportsTheErrorWhereItIs) {
  // Both rules match all three files, yet only one finding comes back: a broken file has no tree
  // for the key rule to search, and plain text has no syntax to break.
  const RulePack pack = packFromJSON("[" + ruleJSON("parse", "parse", R"(["*"])", "", R"("message":"{detail}")") + "," +
                                     ruleJSON("renamed", "key-renamed", R"(["*"])", R"({"from":"a","to":"b"})") + "]");
  const auto findings = RuleEngine{pack}.evaluate(
      {fileAt("/p/bad.json", "{\n  \"a\": 1,\n}"), fileAt("/p/good.json", "{}"), fileAt("/p/notes.txt", "{{")},
      EvaluationContext{});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].ruleID, "parse");
  const auto error = RuleEngine::parse(fileAt("/p/bad.json", "{\n  \"a\": 1,\n}")).error();
  EXPECT_EQ(findings[0].message, error.message);
  EXPECT_EQ((SourceLocation{findings[0].line, findings[0].column}), error.location);
  EXPECT_EQ(findings[0].line, 3);
}

TEST(RuleEngineChecks, GitignoredReportsTrackedAndUnignoredFiles) {
  const RulePack pack =
      packFromJSON("[" + ruleJSON("g", "gitignored", R"(["*.env"])", "", R"("message":"{key}: {detail}")") + "]");
  auto facts = std::make_shared<RecordingFacts>();
  facts->git["/r/tracked.env"] = GitFileStatus::tracked();
  facts->git["/r/ignored.env"] = GitFileStatus::untracked(true);
  facts->git["/r/open.env"] = GitFileStatus::untracked(false);
  EvaluationContext context;
  context.facts = facts;
  // Only an untracked file that is ignored passes among the three with an entry. The path without
  // an entry gives no finding either, but it is still asked about, hence four calls for two
  // findings.
  const auto findings = RuleEngine{pack}.evaluate(
      {fileAt("/r/tracked.env"), fileAt("/r/ignored.env"), fileAt("/r/open.env"), fileAt("/elsewhere.env")}, context);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].message, "open.env: it isn't covered by .gitignore");
  EXPECT_EQ(findings[1].message, "tracked.env: it is committed to git");
  EXPECT_EQ(facts->calls().size(), 4u);
}

// The key of this check is the last component of the path, and a path without a slash is its own
// name. The facts are recorded to show that presence alone needs no question to git.
TEST(RuleEngineChecks, PresentReportsEveryFileByName) {
  const RulePack pack = packFromJSON("[" + ruleJSON("p", "present", R"(["*"])", "", R"("message":"{key}")") + "]");
  auto facts = std::make_shared<RecordingFacts>();
  EvaluationContext context;
  context.facts = facts;
  const auto findings = RuleEngine{pack}.evaluate({fileAt("/a/b/CLAUDE.md", "x"), fileAt("bare", "x")}, context);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].message, "CLAUDE.md");
  EXPECT_EQ(findings[1].message, "bare");
  EXPECT_TRUE(facts->calls().empty());
}

TEST(RuleEngineChecks, FrontMatterAtEndFindsTheSettingsBlockThatClosesTheFile) {
  const RulePack pack = packFromJSON(
      "[" + ruleJSON("end", "front-matter-at-end", R"(["*"])", R"({"keys":["description","globs","trigger"]})") + "]");
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> expected;
  };
  const std::string longText = std::string(3000 * 40, 'a');
  const Case cases[] = {
      {"opened block", "Use tabs.\n\n---\ntrigger: glob\nglobs: src/**/*.ts\n---\n", {"end@/p/r.md:3:1"}},
      {"unopened block", "Use tabs.\n\ndescription: House style\nglobs: *.ts\n---\n", {"end@/p/r.md:3:1"}},
      {"blank space after it", "Use tabs.\n---\ndescription: x\n---\n\n  \n", {"end@/p/r.md:2:1"}},
      {"line feeds with carriage returns", "Use tabs.\r\n---\r\ndescription: x\r\n---\r\n", {"end@/p/r.md:2:1"}},
      {"settings after the opening line", "Use tabs.\ndescription: a\n---\nglobs: b\n---\n", {"end@/p/r.md:3:1"}},
      {"front matter at the top", "---\ndescription: x\nglobs: *.ts\n---\n", {}},
      {"front matter before the text", "---\ndescription: x\n---\nUse tabs.\n", {}},
      {"unopened at the top", "description: x\n---\n", {}},
      {"no closing line", "Use tabs.\ndescription: x\n", {}},
      {"a longer closing line", "Use tabs.\ndescription: x\n----\n", {}},
      {"an unknown setting", "Use tabs.\n---\nname: x\n---\n", {}},
      {"an indented setting", "Use tabs.\n---\n  description: x\n---\n", {}},
      {"only the closing line", "Use tabs.\n---\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(places(RuleEngine{pack}.evaluate({fileAt("/p/r.md", c.contents)}, EvaluationContext{})), c.expected);
  }
}

TEST(RuleEngineEvaluate, ARuleThatRunsOutOfTimeSaysItCouldNotFinish) {
  // The pattern backtracks without end on the second line: the engine neither
  // reports the rule's problem there nor passes the file as clean.
  const RulePack pack = packFromJSON(
      "[" + ruleJSON("slow", "regex", R"(["*"])", R"({"pattern":"(a+)+b"})", R"("message":"Found {match}.")") + "]");
  const auto findings = RuleEngine{pack}.evaluate(
      {fileAt("/p/a.txt", "ab\n" + std::string(40, 'a') + "!b\n"), fileAt("/p/b.txt", "ab\n")}, EvaluationContext{});
  // The last place is column 3, right behind the two letters of the match ab in column 1. It sorts
  // after b.txt because a warning follows the severity of the other two, and the slow line in
  // a.txt doesn't keep b.txt from being checked.
  EXPECT_EQ(places(findings),
            (std::vector<std::string>{"slow@/p/a.txt:1:1", "slow@/p/b.txt:1:1", "slow@/p/a.txt:1:3"}));
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].message, "Found ab.");
  // This finding keeps the rule's id but brings its own title and message, so a reader can't
  // mistake it for a hit of the pattern.
  EXPECT_EQ(findings[2].severity, Severity::warning);
  EXPECT_EQ(findings[2].title, "Check could not finish");
  EXPECT_EQ(findings[2].message,
            "The rule `slow` ran out of time on this file, so a problem it looks for may be here unreported.");
}

TEST(RuleEngineChecks, KeyRenamedReportsEachMatchWithItsValues) {
  // The bar separates two selectors. The star after the dot takes each member of servers, and the
  // one in brackets takes each element of list; {key} then shows the concrete path, such as
  // list[0].
  const RulePack pack =
      packFromJSON("[" +
                   ruleJSON("k", "key-renamed", R"(["*"])", R"({"from":"servers.* | list[*]","to":"x.y"})",
                            R"("message":"{key}>{to}={value}")") +
                   "]");
  const std::string json = "{\"servers\": {\"fs\": {\"cmd\": \"npx\"}, \"db\": \"pg\"},\n \"list\": [true]}";
  const auto findings = RuleEngine{pack}.evaluate({fileAt("/p/a.json", json)}, EvaluationContext{});
  std::vector<std::string> seen;
  for (const Finding& finding : findings) {
    seen.push_back(std::to_string(finding.line) + ":" + std::to_string(finding.column) + " " + finding.message);
  }
  // A member is placed at its key, so fs is at column 14, while a list element has no key and is
  // placed at its value in column 11. Strings are shown without quotes and objects as compact
  // JSON.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:14 servers.fs>x.y={\"cmd\":\"npx\"}", "1:36 servers.db>x.y=pg",
                                            "2:11 list[0]>x.y=true"}));
}

TEST(RuleEngineChecks, KeyRenamedGivesNothingWithoutASelectorOrARoot) {
  struct Case {
    const char* name;
    std::string params;
    SourceFile file;
  };
  // Each row removes one thing the check needs: a usable selector or a root to search. A selector
  // that doesn't parse is treated like a missing one and gives silence rather than an error
  // finding.
  const Case cases[] = {
      {"no params", "", fileAt("/p/a.json", "{\"a\":1}")},
      {"no from", R"({"to":"b"})", fileAt("/p/a.json", "{\"a\":1}")},
      {"from does not parse", R"({"from":"a[","to":"b"})", fileAt("/p/a.json", "{\"a\":1}")},
      {"markdown without front matter", R"({"from":"a","to":"b"})", fileAt("/p/a.md", "a: 1\n")},
      {"plain text", R"({"from":"a","to":"b"})", fileAt("/p/a.txt", "{\"a\":1}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RulePack pack = packFromJSON("[" + ruleJSON("k", "key-renamed", R"(["*"])", c.params) + "]");
    EXPECT_TRUE(RuleEngine{pack}.evaluate({c.file}, EvaluationContext{}).empty());
  }
}

// --- Templates ------------------------------------------------------------------------------

TEST(FillTemplate, FillsPlaceholdersAndOptionalSections) {
  // The key to is present but empty, which counts the same as missing when an optional section is
  // judged.
  const std::map<std::string, std::string> values{{"key", "model"}, {"name", "box"}, {"to", ""}};
  struct Case {
    std::string templateText;
    std::string expected;
  };
  // A placeholder without a value leaves nothing behind, but inside double brackets it removes the
  // whole section, text included. Braces around something that isn't a name stay as written
  // outside a section. A section ends at the first closing pair, so a second pair is plain text,
  // and an opening pair that never closes stays while the placeholders after it are still filled.
  const Case cases[] = {
      {"Rename {key}[[ to {to}]].", "Rename model."},
      {"Use {key}[[ as {name}]]!", "Use model as box!"},
      {"A{missing}B", "AB"},
      {"A{}B", "AB"},
      {"A{not a name}B", "A{not a name}B"},
      {"A[[{not a name}]]B", "AB"},
      {"Open [[ no close {key}", "Open [[ no close model"},
      {"A{key", "A{key"},
      {"[[plain]] and [[{missing}]]", "plain and "},
      {"[[{key} ]] ]] x", "model  ]] x"},
      {"{Schlüssel_1}|{名前}", "|"},
      {"{key}{key}", "modelmodel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateText);
    EXPECT_EQ(fillTemplate(c.templateText, values), c.expected);
  }
}

TEST(FillTemplate, MasksSecretsInEveryFilledValue) {
  // Masking covers the secret and stops at its end: npx survives after the space, and so does the
  // backtick behind the bearer token. A dotted key passes unchanged, so masking doesn't spoil
  // names of settings.
  const std::map<std::string, std::string> values{{"value", "OPENAI_API_KEY=sk-proj-abcdefghijklmnop npx"},
                                                  {"key", "mcpServers.docs.command"},
                                                  {"detail", "`Authorization: Bearer abc123` is kept"}};
  EXPECT_EQ(fillTemplate("Install `{value}` or edit `{key}`[[ ({detail})]].", values),
            "Install `OPENAI_API_KEY=… npx` or edit `mcpServers.docs.command` (`Authorization: Bearer …` is kept).");
}

TEST(FillTemplate, NeverFillsAnInsertedValueAgain) {
  // The value of key looks like a template itself. Filling must go over the template once and copy
  // values in as they are, or text from a checked file could pull in other values.
  const std::map<std::string, std::string> values{{"key", "{name}[[{name}]]"}, {"name", "box"}};
  EXPECT_EQ(fillTemplate("Rename {key} to {name}.", values), "Rename {name}[[{name}]] to box.");
  // The closing brackets inside the value don't end the section around it, because sections are
  // found in the template and not in the filled text.
  EXPECT_EQ(fillTemplate("[[Rename {key}]]", values), "Rename {name}[[{name}]]");
}

}  // namespace
}  // namespace lanternwick
