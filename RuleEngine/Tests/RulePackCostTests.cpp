// What each rule of the built-in pack costs as its file grows. A check runs on
// every change of a watched file, so a rule whose work grows faster than the
// file (a pattern that looks ahead to the end of the text at every candidate)
// costs seconds on a long command file and then runs out of time, losing its
// findings. Each rule here checks a file written as such files are, at n and
// at 8n lines: its cost may grow about eight times, and is allowed twice
// that, where one that grows with the square of the file grows 64 times.

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace lanternwick {
namespace {

const std::string home = "/home/dev";
const std::string project = home + "/code/shop";

const RulePack& builtInPack() {
  static const RulePack pack = [] {
    std::ifstream in(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto decoded = RulePack::decode(text.str());
    if (!decoded) {
      ADD_FAILURE() << decoded.error().message;
      return RulePack{};
    }
    return std::move(*decoded);
  }();
  return pack;
}

// A path the glob selects: "**/" is the project, "~" the home folder and
// every other "*" one name.
std::string pathFor(std::string glob) {
  if (glob.starts_with("~/")) {
    glob = home + glob.substr(1);
  } else if (glob.starts_with("**/")) {
    glob = project + glob.substr(2);
  }
  for (std::size_t at; (at = glob.find("**/")) != std::string::npos;) glob.erase(at, 3);
  std::replace(glob.begin(), glob.end(), '*', 'x');
  return glob;
}

enum class Settings { none, fenced, unfenced };

// A command, skill or instruction file: headings, prose with placeholders
// and inline code, lists, links and imports, and shell in fenced blocks. A
// rule file's settings may have lost their fences, with a long list of globs.
std::string markdown(int lines, Settings settings) {
  std::string text;
  if (settings == Settings::fenced) {
    text += "---\nname: release-notes\ndescription: Writes the notes for $VERSION\nargument-hint: [version]\n";
    text += "allowed-tools: Bash(git log:*), Read\nmodel: sonnet\nglobs: src/**/*.ts\nalwaysApply: false\n---\n";
  } else if (settings == Settings::unfenced) {
    text += "description: House style\nglobs:\n";
    for (int glob = 0; glob < lines / 10; ++glob) text += "  - src/part-" + std::to_string(glob) + "/**/*.ts\n";
    text += "\n";
  }
  for (int block = 0; std::count(text.begin(), text.end(), '\n') < lines; ++block) {
    const std::string n = std::to_string(block);
    text += "## Step " + n + "\n\n";
    text += "Read the notes for $RELEASE_" + n + " and say what changed for $ARGUMENTS.\n";
    text += "Run `git log --oneline $FROM_" + n + "..HEAD` and keep what users notice.\n";
    text += "- See [the guide](docs/guide-" + n + ".md) and @docs/notes-" + n + ".md\n";
    text += "  - Keep each entry short; name the $COMPONENT it touches.\n\n";
    text += "```sh\nexport TARGET=$HOME/out/" + n + " && echo \"$TARGET $BUILD_ID\"\n```\n";
  }
  return text;
}

// Settings, MCP servers and hooks as the JSON files of every tool hold them.
std::string json(int lines) {
  const int each = std::max(lines / 4, 1);
  std::string text = "{\n  \"model\": \"sonnet\",\n  \"permissions\": {\n    \"allow\": [\n";
  for (int i = 0; i < each; ++i) text += "      \"Bash(npm run test:" + std::to_string(i) + " *)\",\n";
  text += "      \"Read(./docs/**)\"\n    ],\n    \"defaultMode\": \"acceptEdits\"\n  },\n  \"hooks\": {\n";
  text += "    \"PreToolUse\": [\n";
  for (int i = 0; i < each; ++i) {
    text +=
        "      {\"matcher\": \"Bash|Edit(*)\", \"hooks\": [{\"type\": \"command\", \"command\": "
        "\"~/.claude/hooks/check-" +
        std::to_string(i) + ".sh --strict\"}]},\n";
  }
  text += "      {\"matcher\": \"Write\", \"hooks\": []}\n    ]\n  },\n  \"mcpServers\": {\n";
  for (int i = 0; i < each; ++i) {
    const std::string n = std::to_string(i);
    text += "    \"s" + n + "\": {\"command\": \"npx\", \"args\": [\"-y\", \"@example/server-" + n +
            "\", \"--token\", \"${TOKEN_" + n + "}\"], \"env\": {\"API_KEY\": \"${KEY_" + n + "}\"}},\n";
  }
  text += "    \"last\": {\"url\": \"https://mcp.example.com/sse?token=abc\"}\n  },\n  \"mcp\": {\n";
  for (int i = 0; i < each; ++i) {
    const std::string n = std::to_string(i);
    text += "    \"m" + n + "\": {\"type\": \"local\", \"command\": [\"npx\", \"m" + n +
            "\"], \"environment\": {\"K\": \"$K_" + n + "\"}},\n";
  }
  text += "    \"end\": {\"type\": \"remote\", \"url\": \"https://x.test/mcp\"}\n  },\n";
  text += "  \"general\": {\"vimMode\": \"true\"},\n  \"ui.theme\": \"dark\"\n}\n";
  return text;
}

// A Codex configuration: projects, profiles and servers, each a table.
std::string toml(int lines) {
  std::string text = "model = \"o3\"\napproval_policy = \"on-request\"\nsandbox_mode = \"workspace-write\"\n";
  for (int block = 0; std::count(text.begin(), text.end(), '\n') < lines; ++block) {
    const std::string n = std::to_string(block);
    text += "\n[projects.\"" + project + n + "\"]\ntrust_level = \"trusted\"\n";
    text +=
        "\n[profiles.p" + n + "]\nmodel = \"o3\"\napproval_policy = \"never\"\nsandbox_mode = \"workspace-write\"\n";
    text += "\n[mcp_servers.s" + n + "]\ncommand = \"npx\"\nargs = [\"-y\", \"@example/s" + n + "\"]\n";
    text += "env = { API_KEY = \"${KEY_" + n + "}\" }\nstartup_timeout_ms = 20000\n";
  }
  return text;
}

std::string contentsFor(const std::string& path, int lines) {
  if (path.ends_with(".json") || path.ends_with(".jsonc")) return json(lines);
  if (path.ends_with(".toml")) return toml(lines);
  if (path.find("/rules/") != std::string::npos) return markdown(lines, Settings::unfenced);
  const bool frontMatter = path.find("/commands/") != std::string::npos || path.find("/skills/") != std::string::npos ||
                           path.find("/agents/") != std::string::npos;
  return markdown(lines, frontMatter ? Settings::fenced : Settings::none);
}

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Cost {
  double seconds = std::numeric_limits<double>::infinity();
  std::size_t findings = 0;
  bool unfinished = false;
};

// The least of a few runs of the one rule over its parsed file: parsing is
// left out, and a run slowed by the machine's other work doesn't count.
Cost costOf(const Rule& rule, int lines) {
  const std::string path = pathFor(rule.files.front());
  SourceFile file{path, contentsFor(path, lines), std::nullopt, {rule.tool}, project};
  auto parsed = RuleEngine::parse(file);
  const std::vector<ParsedFile> files{ParsedFile{std::move(file), std::move(parsed)}};
  const RuleEngine engine{builtInPack()};
  const std::set<std::string> only{rule.id};
  EvaluationContext context;
  context.home = home;
  Cost cost;
  for (int run = 0; run < 3; ++run) {
    const double start = processSeconds();
    const std::vector<Finding> findings = engine.evaluate(files, context, only);
    cost.seconds = std::min(cost.seconds, processSeconds() - start);
    cost.findings = findings.size();
    cost.unfinished =
        std::ranges::any_of(findings, [](const Finding& f) { return f.title == "Check could not finish"; });
  }
  return cost;
}

TEST(RulePackCost, NoRuleCostsMoreThanItsFileGrows) {
  constexpr int lines = 200;
  constexpr int growth = 8;
  constexpr double allowedGrowth = 2 * growth;  // twice the lines' growth, for a busy machine
  constexpr double noticeable = 0.005;          // below this a run is mostly noise
  ASSERT_FALSE(builtInPack().rules.empty());
  const std::vector<Rule>& rules = builtInPack().rules;
  for (std::size_t index = 0; index < rules.size(); ++index) {
    const Rule& rule = rules[index];
    SCOPED_TRACE(rule.id);
    const std::string path = pathFor(rule.files.front());
    ASSERT_EQ(RuleEngine{builtInPack()}.select({path}, home).byRule.at(index), std::vector<std::size_t>{0}) << path;
    Cost small;
    Cost large;
    // Measured again when it looks too costly: a burst of the machine's other
    // work can slow one measurement, not two in a row.
    for (int attempt = 0; attempt < 2; ++attempt) {
      small = costOf(rule, lines);
      large = costOf(rule, growth * lines);
      if (large.seconds <= allowedGrowth * std::max(small.seconds, noticeable)) break;
    }
    EXPECT_FALSE(small.unfinished || large.unfinished) << path;
    EXPECT_LE(large.seconds, allowedGrowth * std::max(small.seconds, noticeable))
        << path << ": " << small.seconds << " s at " << lines << " lines, " << large.seconds << " s at "
        << growth * lines;
    // The findings of a longer file are those of the shorter one and more.
    EXPECT_GE(large.findings, small.findings);
  }
}

}  // namespace
}  // namespace lanternwick
