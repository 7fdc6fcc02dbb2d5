// One configuration check as the app runs it: 200 rules over 300 files of
// about 1 MB in all, plus one 5 MB single-line JSON file (a large ~/.claude.json
// as agents leave it behind). The rules mix the key and pattern checks with
// parse, rename, presence and git checks; the files are settings, MCP, TOML,
// front-matter and instruction files generated from a fixed seed.
//
// BM_Evaluate reports the whole evaluation; its counter parse_share is the
// part of it spent parsing (measured by BM_ParseOnly's work in the same run),
// and findings / big_file_findings show that the checks did their work.

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lanternwick;

constexpr std::string_view home = "/home/dev";
const std::string bigFilePath = std::string(home) + "/.claude.json";

std::string settingsJSON(std::mt19937& random, int index) {
  std::string text = "{\n  \"model\": \"" + std::string(index % 7 == 0 ? "gpt-4o" : "sonnet") + "\",\n";
  text += "  \"includeCoAuthoredBy\": " + std::string(index % 3 == 0 ? "true" : "false") + ",\n";
  text += "  \"permissions\": {\n    \"allow\": [";
  for (int i = 0; i < 12; ++i)
    text += std::string(i ? ", " : "") + "\"Bash(npm run test:" + std::to_string(random() % 1000) + ")\"";
  text += "],\n    \"deny\": [\"Read(./.env)\", \"Bash(rm -rf:*)\"]\n  },\n  \"hooks\": {\n";
  const char* events[] = {"PreToolUse", "PostToolUse", "Stop", "pretooluse", "SessionBegin", "Notification"};
  for (int i = 0; i < 5; ++i) {
    text += std::string("    \"") + events[(index + i) % 6] +
            "\": [{\"matcher\": \"Bash\", \"hooks\": [{\"type\": \"command\", "
            "\"command\": \"~/.claude/hooks/check-" +
            std::to_string(i) + ".sh --strict\"}]}]" + (i < 4 ? ",\n" : "\n");
  }
  text += "  },\n  \"env\": {\n";
  for (int i = 0; i < 10; ++i) {
    text += "    \"VAR_" + std::to_string(i) + "\": \"" +
            (i == 3 && index % 4 == 0 ? "sk-ant-api03-" + std::to_string(random()) + "abcdefghijklmnop"
                                      : "value-" + std::to_string(random() % 100000)) +
            "\",\n";
  }
  text +=
      "    \"EDITOR\": \"vim\"\n  },\n  \"statusLine\": {\"type\": \"command\", \"command\": \"~/bin/status\"}\n}\n";
  return text;
}

std::string mcpJSON(std::mt19937& random, int index) {
  std::string text = "{\n  \"mcpServers\": {\n";
  for (int i = 0; i < 8; ++i) {
    text += "    \"server-" + std::to_string(i) +
            "\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"@example/server-" +
            std::to_string(random() % 50) + "\", \"--port\", " + (i == 5 && index % 2 ? "8080" : "\"8080\"") +
            "],\n      \"env\": {\"TOKEN\": \"" + (i == 2 ? "ghp_" + std::to_string(random()) + "abcdef" : "none") +
            "\"}" + (i == 6 ? ",\n      \"cwd\": \"/srv\"" : "") + "\n    }" + (i < 7 ? ",\n" : "\n");
  }
  return text + "  }\n}\n";
}

std::string configTOML(std::mt19937& random, int index) {
  std::string text = "model = \"o3\"\n";
  if (index % 2 == 0) text += "reasoning_effort = \"high\"\n";
  text += "approval_policy = \"on-request\"\n\n[sandbox_workspace_write]\nnetwork_access = false\n";
  text += "writable_roots = [\"/tmp\", \"/home/dev/scratch\"]\n\n";
  for (int i = 0; i < 10; ++i) {
    text += "[mcp_servers.s" + std::to_string(i) + "]\ncommand = \"uvx\"\nargs = [\"tool-" +
            std::to_string(random() % 99) + "\", \"--verbose\"]\nenv = { API_KEY = \"" +
            (i == 4 ? "sk-proj-" + std::to_string(random()) + "xyzxyzxyzxyz" : "x") +
            "\", LOG = \"info\" }\nstartup_timeout_ms = " + std::to_string(1000 + random() % 9000) + "\n\n";
  }
  return text;
}

std::string skillMarkdown(std::mt19937& random, int index) {
  std::string text = "---\nname: " + std::string(index % 5 == 0 ? "Bad Name" : "skill-" + std::to_string(index)) + "\n";
  if (index % 6 != 0) text += "description: Does useful work number " + std::to_string(random() % 1000) + "\n";
  text += "allowed-tools: [Read, Grep, Glob]\n---\n# Skill\n\n";
  for (int i = 0; i < 70; ++i) {
    text += "Step " + std::to_string(i) + ": read the files and report what you found in plain words.\n";
  }
  return text;
}

std::string instructionsMarkdown(std::mt19937& random, int index) {
  std::string text = "# Project instructions\n\n";
  for (int i = 0; i < 120; ++i) {
    text += "- Run `make test-" + std::to_string(random() % 100) + "` before you commit; keep the diff small.\n";
    if (i == 40 && index % 3 == 0) text += "api_key = \"abcdefghijklmnopqrstuvwxyz0123\"\n";
  }
  return text;
}

// One line of about 5 MB: a project map as agents keep it, with a secret
// now and then.
std::string bigSingleLineJSON() {
  std::string text = "{\"numStartups\":412,\"projects\":{";
  for (int i = 0; text.size() < 5'000'000; ++i) {
    if (i) text += ",";
    text += "\"/home/dev/code/project-" + std::to_string(i) +
            "\":{\"allowedTools\":[],\"history\":[{\"display\":\"fix the failing test in module " + std::to_string(i) +
            "\",\"pastedContents\":{}}],\"mcpServers\":{},\"lastCost\":0.0" + std::to_string(i % 97) +
            ",\"env\":{\"KEY\":\"" + (i % 500 == 0 ? "sk-ant-api03-abcdefghijklmnopqrstuvwxyz" : "plain") + "\"}}";
  }
  return text + "}}";
}

std::vector<SourceFile> corpus() {
  std::mt19937 random(20261216);
  std::vector<SourceFile> files;
  auto add = [&](std::string path, std::string contents) {
    SourceFile file;
    file.path = std::move(path);
    file.contents = std::move(contents);
    files.push_back(std::move(file));
  };
  add(bigFilePath, bigSingleLineJSON());
  for (int i = 0; i < 60; ++i)
    add(std::string(home) + "/code/p" + std::to_string(i) + "/.claude/settings.json", settingsJSON(random, i));
  for (int i = 0; i < 60; ++i)
    add(std::string(home) + "/code/p" + std::to_string(i) + "/.mcp.json", mcpJSON(random, i));
  for (int i = 0; i < 60; ++i)
    add(std::string(home) + "/code/p" + std::to_string(i) + "/.codex/config.toml", configTOML(random, i));
  for (int i = 0; i < 60; ++i) {
    add(std::string(home) + "/code/p" + std::to_string(i) + "/.claude/skills/s/SKILL.md", skillMarkdown(random, i));
  }
  for (int i = 0; i < 59; ++i)
    add(std::string(home) + "/code/p" + std::to_string(i) + "/CLAUDE.md", instructionsMarkdown(random, i));
  return files;
}

std::string rule(int index, std::string_view check, std::string_view files, std::string_view params) {
  return "{\"id\":\"r" + std::to_string(index) + "\",\"tool\":\"claude\",\"files\":" + std::string(files) +
         ",\"check\":\"" + std::string(check) + "\",\"params\":" + std::string(params) +
         ",\"severity\":\"warning\",\"title\":\"T\",\"message\":\"{key}[[ ({detail})]][[ {match}]]\","
         "\"fix\":\"Fix {key}[[ as {suggestion}]].\",\"added\":\"2026-01-01\"}";
}

// 200 rules in rotation over the check kinds; every kind's rules select
// different sets of files through a handful of globs.
RulePack pack() {
  const char* jsonFiles = R"(["**/*.json"])";
  const char* settingsFiles = R"(["~/code/*/.claude/settings.json","**/.claude/settings.local.json"])";
  const char* everything = R"(["**/*"])";
  const char* regexPatterns[] = {
      R"(sk-ant-[A-Za-z0-9-]{20,})", R"(ghp_[A-Za-z0-9]{10,})", R"((?i)api[_-]?key\\s*[:=]\\s*\\S+)",
      R"(sk-proj-[A-Za-z0-9]+)",     R"(\\bpassword\\s*=)",     R"([A-Z]{3,}_SECRET)",
  };
  std::string rules;
  for (int index = 0; index < 200; ++index) {
    std::string text;
    switch (index % 10) {
      case 0: text = rule(index, "parse", index % 20 ? jsonFiles : everything, "{}"); break;
      case 1:
        text = rule(
            index, "json-schema", R"(["**/.mcp.json"])",
            R"({"select":"mcpServers.*","schema":{"required":["command"],"additionalProperties":false,)"
            R"("properties":{"command":{"type":"string"},"args":{"type":"array","items":{"type":"string"}},"env":{"type":"object"}}}})");
        break;
      case 2:
        text = rule(index, "json-schema", R"(["**/SKILL.md","**/agents/*.md"])",
                    R"({"schema":{"type":"object","required":["name","description"],)"
                    R"("properties":{"name":{"type":"string","pattern":"^[a-z0-9-]+$"}}}})");
        break;
      case 3:
        text =
            rule(index, "key-deprecated", settingsFiles, R"({"keys":["includeCoAuthoredBy","permissions.deny[*]"]})");
        break;
      case 4:
        text = rule(index, "key-renamed", R"(["**/config.toml"])",
                    R"({"from":"reasoning_effort","to":"model_reasoning_effort"})");
        break;
      case 5:
        text =
            rule(index, "key-allowed", settingsFiles,
                 R"({"allowed":["PreToolUse","PostToolUse","Stop","Notification","SessionStart"],"select":"hooks"})");
        break;
      case 6:
      case 7: {
        const std::string pattern = regexPatterns[(index / 10) % 6];
        text = rule(index, "regex", index % 20 < 10 ? everything : jsonFiles, R"({"pattern":")" + pattern + "\"}");
        break;
      }
      case 8:
        text = rule(index, "regex", settingsFiles, R"({"select":"env.*","pattern":"sk-ant-[A-Za-z0-9-]+"})");
        break;
      case 9: text = rule(index, index % 20 ? "present" : "gitignored", R"(["**/CLAUDE.md"])", "{}"); break;
    }
    rules += (index ? "," : "") + text;
  }
  const std::string document =
      R"({"schemaVersion":1,"version":"1.0.0","published":"x","defaults":{"watchedFolders":[],"protectedPorts":[],)"
      R"("devServerProcesses":[],"protectedProcesses":[],"buildOutputFolders":[]},"tools":[],"rules":[)" +
      rules + "]}";
  auto decoded = RulePack::decode(document);
  if (!decoded) std::abort();
  return std::move(*decoded);
}

struct Setup {
  std::vector<SourceFile> files = corpus();
  RulePack rules = pack();
  EvaluationContext context;
  Setup() { context.home = std::string(home); }
};

const Setup& setup() {
  static const Setup instance;
  return instance;
}

double secondsToParseAll() {
  const auto start = std::chrono::steady_clock::now();
  for (const SourceFile& file : setup().files) benchmark::DoNotOptimize(RuleEngine::parse(file));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Evaluate(benchmark::State& state) {
  const Setup& fixture = setup();
  std::size_t findings = 0;
  std::size_t bigFileFindings = 0;
  double evaluateSeconds = 0;
  for (auto _ : state) {
    // The caller hands its files over; copying them in is part of its cost.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Finding> result = RuleEngine{fixture.rules}.evaluate(fixture.files, fixture.context);
    evaluateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    findings = result.size();
    bigFileFindings = 0;
    for (const Finding& finding : result) bigFileFindings += finding.path == bigFilePath;
  }
  double parseSeconds = 0;
  for (int run = 0; run < 3; ++run) parseSeconds += secondsToParseAll();
  parseSeconds /= 3;
  std::size_t bytes = 0;
  for (const SourceFile& file : fixture.files) bytes += file.contents.size();
  state.counters["files"] = static_cast<double>(fixture.files.size());
  state.counters["rules"] = static_cast<double>(fixture.rules.rules.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["big_file_findings"] = static_cast<double>(bigFileFindings);
  state.counters["parse_share"] = parseSeconds / (evaluateSeconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same rules over the 299 small files alone, to tell the cost of the
// large file's parse and scans from the rest.
void BM_EvaluateSmallFilesOnly(benchmark::State& state) {
  const Setup& fixture = setup();
  const std::vector<SourceFile> small(fixture.files.begin() + 1, fixture.files.end());
  for (auto _ : state) benchmark::DoNotOptimize(RuleEngine{fixture.rules}.evaluate(small, fixture.context));
}
BENCHMARK(BM_EvaluateSmallFilesOnly)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (const SourceFile& file : setup().files) benchmark::DoNotOptimize(RuleEngine::parse(file));
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

const RulePack& builtInPack() {
  static const RulePack pack = [] {
    auto text = std::string();
    std::ifstream stream(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(stream), {});
    auto decoded = RulePack::decode(text);
    if (!decoded) std::abort();
    return std::move(*decoded);
  }();
  return pack;
}

// The built-in pack over one Cursor rule file of 1,000, 2,000 and 4,000
// lines whose settings stand at the end: a check must grow with the file's
// length and no faster (BigO is the fitted coefficient per line).
void BM_RuleFileByLength(benchmark::State& state) {
  const RulePack& pack = builtInPack();
  const auto lines = static_cast<int>(state.range(0));
  std::string text;
  // Headings, blank lines and list items, as rule files are written.
  for (int line = 0; line < lines; line += 3) {
    text += "## Part " + std::to_string(line / 3) +
            "\n\n- Prefer small pure functions; name them after what they return.\n";
  }
  text += "---\ndescription: House style\nglobs: src/**/*.ts\n---\n";
  SourceFile file{std::string(home) + "/code/web/.cursor/rules/style.mdc",
                  text,
                  FileFormat::mdc,
                  {"cursor"},
                  std::string(home) + "/code/web"};
  std::size_t findings = 0;
  for (auto _ : state) {
    findings = RuleEngine{pack}.evaluate({file}, EvaluationContext{std::string(home) + "/", {}, nullptr}).size();
    benchmark::DoNotOptimize(findings);
  }
  if (findings == 0) state.SkipWithError("the settings at the end were not found");
  state.SetComplexityN(lines);
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_RuleFileByLength)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// A skill of 500, 2,000 and 8,000 lines as skills are written: steps with a
// placeholder every 40 lines, inline code, and shell in fenced blocks full of
// variables. The pack's placeholder rule looks at every "$" of it; its cost
// is reported beside the file's read-and-parse floor measured in the same
// run (floor_ratio: the rule's time over the parse's), and must grow with
// the file and no faster (BigO).
// Processor time of this process, which a busy machine's other work
// doesn't add to.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_PlaceholderRuleByLength(benchmark::State& state) {
  const RulePack& pack = builtInPack();
  const auto lines = static_cast<int>(state.range(0));
  std::string text = "---\nname: release\ndescription: Cuts a release\nargument-hint: [version]\n---\n";
  for (int line = 0; line < lines; line += 20) {
    const std::string n = std::to_string(line / 20);
    text += "## Step " + n + "\n\nRead the notes and say what changed for $ARGUMENTS in `src/" + n + "`.\n";
    if (line % 40 == 0) text += "Then tag it as $RELEASE_TAG_" + n + " and push the tag.\n";
    text += "- Keep each entry short; name the part it touches.\n\n```sh\n";
    for (int shell = 0; shell < 10; ++shell) text += "export OUT_" + std::to_string(shell) + "=$HOME/out/$BUILD_ID\n";
    text += "```\n";
  }
  const SourceFile file{std::string(home) + "/code/web/.claude/skills/release/SKILL.md",
                        text,
                        FileFormat::markdown,
                        {"claude-code"},
                        std::string(home) + "/code/web"};
  const std::set<std::string> only{"claude-command-unfilled-placeholder"};
  EvaluationContext context;
  context.home = std::string(home) + "/";
  std::size_t findings = 0;
  double ruleSeconds = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    findings = RuleEngine{pack}.evaluate({file}, context, only).size();
    ruleSeconds += cpuSeconds() - start;
    benchmark::DoNotOptimize(findings);
  }
  double floorSeconds = 0;
  constexpr int floorRuns = 50;
  for (int run = 0; run < floorRuns; ++run) {
    const double start = cpuSeconds();
    SourceFile copy = file;  // the evaluation takes its files by value too
    benchmark::DoNotOptimize(RuleEngine::parse(copy));
    floorSeconds += cpuSeconds() - start;
  }
  if (findings == 0) state.SkipWithError("the placeholders were not found");
  state.SetComplexityN(lines);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["floor_ratio"] = (ruleSeconds / static_cast<double>(state.iterations())) / (floorSeconds / floorRuns);
}
BENCHMARK(BM_PlaceholderRuleByLength)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
