// One evaluation from end to end: the pack in Fixtures/Golden/pack.json over
// the JSON, JSON-with-comments, TOML, Markdown and plain files under
// Fixtures/Golden/files, copied into a temporary folder that stands for both
// the home folder ("home/") and a project ("project/"). The findings, and the
// questions the checks asked the fact provider, must equal
// Fixtures/Golden/expected.txt exactly: order, messages and fixes filled.
//
// The fact provider is `RecordingFacts` (RuleEngine/Tests/Support), which
// answers from the maps `factsFor` fills and records every question. To add
// rules or files, extend the fixture, run this test with LW_UPDATE_GOLDEN=1 to
// rewrite expected.txt, and read the diff before committing it.

#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Engine/KeyRenamer.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/Tests/Support/RecordingFacts.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

const fs::path fixtureFolder = fs::path(LW_SOURCE_DIR) / "RuleEngine/Tests/Fixtures/Golden";

std::string readFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The tools whose configuration each fixture file is, as configuration
// discovery would say; the first prefix of the file's path below the root wins.
std::vector<std::string> toolsOf(const std::string& relativePath) {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> toolsByPrefix{
      {"home/.claude", {"claude"}},      {"home/.codex/", {"codex"}},
      {"home/.cursor/", {"cursor"}},     {"project/.claude/", {"claude"}},
      {"project/.mcp.json", {"claude"}}, {"project/.cursor/", {"cursor"}},
      {"project/CLAUDE.md", {"claude"}}, {"project/AGENTS.md", {"codex", "cursor"}},
  };
  for (const auto& [prefix, tools] : toolsByPrefix) {
    if (relativePath.starts_with(prefix)) return tools;
  }
  return {};
}

// The configuration files as a caller hands them in: every file below the
// folder, read whole, in path order, with its tools and, below "project/", its
// project root.
std::vector<SourceFile> sourceFiles(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<SourceFile> files;
  for (const fs::path& path : paths) {
    SourceFile file;
    file.path = path.string();
    file.contents = readFile(path);
    const std::string relativePath = path.lexically_relative(root).string();
    file.tools = toolsOf(relativePath);
    if (relativePath.starts_with("project/")) file.projectRoot = (root / "project").string();
    files.push_back(std::move(file));
  }
  return files;
}

std::shared_ptr<RecordingFacts> factsFor(const fs::path& root) {
  auto facts = std::make_shared<RecordingFacts>();
  facts->git[(root / "project/.env").string()] = GitFileStatus::tracked();
  facts->git[(root / "project/.env.local").string()] = GitFileStatus::untracked(true);
  facts->files[(root / "project/.claude/hooks/lint.sh").string()] = FileStatus::file(false);
  facts->files[(root / "project/.claude/hooks/format.sh").string()] = FileStatus::file(false);
  facts->files[(root / "project/AGENTS.md").string()] = FileStatus::file(false);
  facts->commandsOnPath.insert("search-server");
  return facts;
}

std::string withoutRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "<root>");
  }
  return text;
}

std::string report(const std::vector<Finding>& findings, const RecordingFacts& facts, const std::string& root) {
  std::string out = "# findings\n";
  for (const Finding& finding : findings) out += writeJSON(encodeJSON(finding)) + "\n";
  out += "# facts asked\n";
  for (const RecordingFacts::Call& call : facts.calls()) out += call.operation + " " + call.argument + "\n";
  return withoutRoot(out, root);
}

struct GoldenRun {
  TemporaryFolder folder;
  RulePack pack;
  EvaluationContext context;
  std::shared_ptr<RecordingFacts> facts;
  std::vector<SourceFile> files;

  GoldenRun() {
    fs::copy(fixtureFolder / "files", folder.path(), fs::copy_options::recursive);
    auto decoded = RulePack::decode(readFile(fixtureFolder / "pack.json"));
    if (!decoded) {
      ADD_FAILURE() << decoded.error().message;
      return;
    }
    pack = std::move(*decoded);
    facts = factsFor(folder.path());
    context.home = (fs::path(folder.path()) / "home").string() + "/";
    context.toolVersions = {{"claude", SemVer{2, 1, 0}}, {"cursor", SemVer{1, 0, 0}}};
    context.facts = facts;
    files = sourceFiles(folder.path());
  }
};

TEST(EngineGolden, EvaluatesTheFixtureIntoTheExpectedFindings) {
  GoldenRun run;
  const std::vector<std::string> problems = run.pack.validate();
  ASSERT_TRUE(problems.empty()) << problems.front();
  const std::vector<Finding> findings = RuleEngine{run.pack}.evaluate(run.files, run.context);
  const std::string actual = report(findings, *run.facts, run.folder.path());

  const fs::path expectedPath = fixtureFolder / "expected.txt";
  if (const char* update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::ofstream(expectedPath, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, readFile(expectedPath));
}

TEST(EngineGolden, EveryCheckKindReportsSomethingInTheFixture) {
  GoldenRun run;
  std::set<CheckType> reported;
  for (const Finding& finding : RuleEngine{run.pack}.evaluate(run.files, run.context)) {
    if (const Rule* rule = run.pack.rule(finding.ruleID)) reported.insert(rule->check);
  }
  for (CheckType check : allCheckTypes) EXPECT_TRUE(reported.contains(check)) << toText(check);
}

TEST(EngineGolden, TheRenameFixOfTheFixtureLeavesNothingToReport) {
  GoldenRun run;
  const Rule* rule = run.pack.rule("codex-effort");
  ASSERT_NE(rule, nullptr);
  const auto config = std::find_if(run.files.begin(), run.files.end(),
                                   [](const SourceFile& file) { return file.path.ends_with("/.codex/config.toml"); });
  ASSERT_NE(config, run.files.end());

  const std::optional<std::string> renamed = KeyRenamer{run.pack}.rename(*rule, *config, run.context);
  ASSERT_TRUE(renamed.has_value());
  std::string expected = config->contents;
  expected.replace(expected.find("reasoning_effort"), 16, "model_reasoning_effort");
  EXPECT_EQ(*renamed, expected);
}

}  // namespace
}  // namespace lanternwick
