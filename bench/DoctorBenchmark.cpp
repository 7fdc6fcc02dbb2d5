// The configuration check over a generated home folder shaped like real
// developers' homes: 150 git projects with several agent tools each (Claude
// Code settings with hooks that run commands and scripts, commands, agents,
// MCP server lists of five entries, Cursor and Windsurf rule files from a
// hundred to three thousand lines, Gemini CLI and OpenCode settings), a user
// state file with an entry and servers per project, and the agent tools'
// programs on the PATH, so the version probes start them as on a real
// machine; about 1,000 files. Checked with the built-in rule pack, beside the
// floor: merely reading and parsing the same files, on one thread (the
// check's time waited and its processor time are both held against it).
// Warm: one set of machine facts kept across checks, as within one check's
// caches. Cold: new machine facts per check, as the app makes them (login
// shell, repository walks and git asked afresh). Then git's part of a cold check alone: every path asked
// on its own, beside asking once per repository.

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

constexpr int projectCount = 150;

void write(const fs::path& path, std::string_view contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << contents;
}

void git(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"-C", folder.string(), "-c", "user.name=Bench", "-c", "user.email=bench@example.com"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto output = ProcessRunner::run("/usr/bin/git", all, std::nullopt, std::nullopt, 20);
  if (!output || output->status != 0) std::abort();
}

// Instruction text of about `lines` lines, as a project's guide reads.
std::string guide(int lines) {
  std::string text = "# Working in this project\n\n";
  for (int line = 0; line < lines; ++line) {
    text += line % 12 == 0 ? "\n## Section " + std::to_string(line / 12) + "\n\n"
                           : "- Step " + std::to_string(line) +
                                 ": run `pnpm test --filter web` before a commit, keep modules small, and explain why "
                                 "in comments.\n";
  }
  return text;
}

// A Cursor or Windsurf rule file of `lines` lines: its settings at the top, or,
// as in files real projects commit, left at the end where no agent reads them.
std::string ruleFile(int lines, bool settingsAtEnd) {
  const std::string settings = "description: House style for the web package\nglobs: src/**/*.ts\nalwaysApply: false\n";
  std::string text = settingsAtEnd ? "" : "---\n" + settings + "---\n";
  for (int line = 0; line < lines; ++line) {
    text += line % 40 == 0  ? "```ts\nexport function total(items: Item[]): number {\n  return items.length;\n}\n```\n"
            : line % 3 == 0 ? "## Part " + std::to_string(line / 3) + "\n"
            : line % 3 == 1 ? "\n"
                            : "- Prefer small pure functions; name them after what they return.\n";
  }
  return settingsAtEnd ? text + "---\n" + settings + "---\n" : text;
}

// A project's MCP servers as a real list has them: packages run by npx and
// uvx, a container, a script of the project's own, and a remote one.
std::string mcpServers(int index) {
  return R"json({"mcpServers": {
  "db": {"command": "npx", "args": ["-y", "db-mcp", "--password", "pw"], "env": {"DB_URL": "postgres://localhost/app"}},
  "browser": {"command": "npx", "args": ["-y", "@playwright/mcp@latest", "--headless"]},
  "git": {"command": "uvx", "args": ["mcp-server-git", "--repository", "."]},
  "github": {"command": "docker", "args": ["run", "-i", "--rm", "-e", "GITHUB_PERSONAL_ACCESS_TOKEN", "ghcr.io/github/github-mcp-server"]},
  "local": {"command": "node", "args": ["./tools/mcp-)json" +
         std::to_string(index) + R"json(.js"]},
  "docs": {"type": "http", "url": "https://docs.example.test/mcp", "headers": {"X-Team": "web"}}}})json";
}

// Project settings with hooks on several events, as teams commit them.
constexpr std::string_view projectSettings =
    R"json({"permissions": {"allow": ["Bash(make:*)", "Bash(pnpm test:*)", "Bash(git diff:*)", "Read(./src/**)", "Edit(./src/**)", "mcp__github__get_issue", "WebFetch(domain:docs.example.test)"],
  "deny": ["Read(./.env)", "Read(./secrets/**)"], "additionalDirectories": ["../shared"]}, "env": {"NODE_ENV": "test"},
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "$CLAUDE_PROJECT_DIR/.claude/hooks/guard.sh"}]}],
    "PostToolUse": [{"matcher": "Edit|Write", "hooks": [{"type": "command", "command": "pnpm lint --fix"}, {"type": "command", "command": "npx prettier --write \"$CLAUDE_FILE_PATHS\""}]}],
    "Stop": [{"hooks": [{"type": "command", "command": "node \"$CLAUDE_PROJECT_DIR\"/.claude/hooks/notify.js"}]}],
    "SessionStart": [{"hooks": [{"type": "command", "command": "git status --short"}]}]},
  "statusLine": {"type": "command", "command": "~/.claude/statusline.sh"}})json";

// The user-state file keeps an entry per project the agent has opened, with
// its prompt history and its own servers.
std::string userState(const std::string& home) {
  std::string text = R"json({"numStartups": 212, "mcpServers": {
  "github": {"command": "docker", "args": ["run", "-e", "GITHUB_PERSONAL_ACCESS_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789", "ghcr.io/github/github-mcp-server"]},
  "files": {"command": "npx", "args": ["-y", "@modelcontextprotocol/server-filesystem", "/tmp"]},
  "remote": {"type": "http", "url": "https://mcp.example.test/mcp?api_key=abc"}},
  "projects": {)json";
  for (int index = 0; index < projectCount; ++index) {
    if (index > 0) text += ",";
    text += "\n    \"" + home + "/code/group" + std::to_string(index % 10) + "/project" + std::to_string(index) +
            R"json(": {"allowedTools": [], "history": [)json";
    for (int entry = 0; entry < 20; ++entry) {
      text +=
          std::string(entry > 0 ? ", " : "") +
          R"json({"display": "fix the flaky test in the web package and explain the build script", "pastedContents": {}})json";
    }
    text +=
        R"json(], "mcpServers": {"sentry": {"command": "npx", "args": ["-y", "@sentry/mcp-server"]}, "tasks": {"command": "uvx", "args": ["tasks-mcp"]}}, "enabledMcpjsonServers": [], "hasTrustDialogAccepted": true, "lastCost": 0.4213, "lastDuration": 120394, "lastTotalInputTokens": 48213, "lastTotalOutputTokens": 3122})json";
  }
  return text + "\n  }\n}\n";
}

// A program on the PATH that answers `--version` as the tool does.
void program(const fs::path& path, std::string_view version) {
  write(path, "#!/bin/sh\necho '" + std::string(version) + "'\n");
  fs::permissions(path, fs::perms::owner_all);
}

struct Home {
  Home() {
    std::string pattern = (fs::temp_directory_path() / "lanternwick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    // The login shell reads this home's (empty) profile; the agent tools'
    // programs are in the home's bin folder, first on the PATH.
    ::setenv("HOME", path.c_str(), 1);
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("PATH", (path + "/bin:/usr/bin:/bin").c_str(), 1);

    const fs::path home = path;
    // The agent tools and the programs servers and hooks start.
    program(home / "bin/claude", "2.0.14 (Claude Code)");
    program(home / "bin/codex", "codex-cli 0.46.0");
    program(home / "bin/gemini", "0.9.0");
    program(home / "bin/cursor", "1.7.44");
    program(home / "bin/opencode", "0.15.3");
    for (const char* name : {"npx", "node", "pnpm", "uvx", "docker", "jq"}) program(home / "bin" / name, "1.0.0");
    program(home / ".claude/statusline.sh", "ok");
    write(home / ".claude/settings.json",
          R"json({"permissions": {"allow": ["Bash(npm run test:*)"], "deny": ["Read(./.env)"]},
  "hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "echo ok"}]}],
    "Notification": [{"hooks": [{"type": "command", "command": "notify-send 'Claude Code' 'needs you'"}]}]},
  "statusLine": {"type": "command", "command": "~/.claude/statusline.sh"}})json");
    write(home / ".claude.json", userState(path));
    write(home / ".claude/CLAUDE.md", guide(120));
    write(home / ".codex/config.toml",
          "model = \"gpt-5-codex\"\n[mcp_servers.docs]\ncommand = \"npx\"\nargs = [\"-y\", \"docs-mcp\"]\n"
          "[mcp_servers.git]\ncommand = \"uvx\"\nargs = [\"mcp-server-git\"]\n");
    write(home / ".codex/AGENTS.md", guide(80));
    write(
        home / ".cursor/mcp.json",
        R"json({"mcpServers": {"linear": {"url": "https://mcp.linear.test/sse"}, "db": {"command": "npx", "args": ["-y", "db-mcp"]}}})json");
    write(
        home / ".gemini/settings.json",
        R"json({"mcpServers": {"search": {"httpUrl": "https://g.test/mcp"}, "files": {"command": "npx", "args": ["-y", "files-mcp"]}}, "ui": {"theme": "GitHub"}})json");
    write(home / ".gemini/GEMINI.md", guide(60));
    write(
        home / ".config/opencode/opencode.json",
        R"json({"$schema": "https://opencode.ai/config.json", "mcp": {"db": {"type": "local", "command": ["npx", "-y", "db-mcp"]}}})json");
    for (const char* name : {"review", "release", "triage", "explain", "refactor"}) {
      write(home / ".claude/skills" / name / "SKILL.md",
            std::string("---\nname: ") + name + "\ndescription: Does " + name + "\n---\n" + guide(40));
      write(home / ".claude/agents" / (std::string(name) + ".md"),
            std::string("---\nname: ") + name + "\ndescription: Helps\ntools: Read, Grep, Bash\n---\n" + guide(30));
      write(home / ".claude/commands" / (std::string(name) + ".md"),
            std::string("---\ndescription: Run ") + name + "\nallowed-tools: Bash(git:*)\n---\nDo $ARGUMENTS.\n" +
                guide(20));
    }

    // Rule files from a hundred lines to three thousand, more short than long.
    const int ruleLines[] = {120, 300, 600, 1200, 3000};
    for (int index = 0; index < projectCount; ++index) {
      const fs::path project =
          home / "code" / ("group" + std::to_string(index % 10)) / ("project" + std::to_string(index));
      write(project / "AGENTS.md", guide(60 + index % 7 * 40));
      std::vector<std::string> tracked = {"AGENTS.md"};
      if (index % 3 != 2) {
        write(project / "CLAUDE.md", "@AGENTS.md\n\n" + guide(30));
        tracked.push_back("CLAUDE.md");
      }
      if (index % 2 == 0) {
        write(project / ".mcp.json", mcpServers(index));
        write(project / "tools" / ("mcp-" + std::to_string(index) + ".js"), "// server\n");
        tracked.push_back(".mcp.json");
      }
      if (index % 2 == 1) {
        write(project / ".claude/settings.json", projectSettings);
        program(project / ".claude/hooks/guard.sh", "ok");
        write(project / ".claude/hooks/notify.js", "// notify\n");
        tracked.push_back(".claude/settings.json");
        for (const char* name : {"deploy", "review-pr"}) {
          write(project / ".claude/commands" / (std::string(name) + ".md"),
                std::string("---\ndescription: ") + name +
                    "\nallowed-tools: Bash(pnpm:*)\n---\nRun it for $ARGUMENTS.\n" + guide(15));
        }
        write(project / ".claude/agents/tester.md",
              "---\nname: tester\ndescription: Runs the tests\n---\n" + guide(25));
      }
      if (index % 5 == 0) {
        write(project / ".claude/settings.local.json", R"json({"permissions": {"allow": ["Bash(rm:*)"]}})json");
        write(project / ".gitignore", ".claude/settings.local.json\n");
      }
      if (index % 4 == 0)
        write(project / ".cursor/mcp.json",
              R"json({"mcpServers": {"web": {"command": "npx", "args": ["-y", "web-mcp"]}}})json");
      if (index % 3 == 0) {
        const int lines = ruleLines[index / 3 % 5];
        write(project / ".cursor/rules/style.mdc", ruleFile(lines, false));
        write(project / ".cursor/rules/testing.mdc", ruleFile(lines / 3, false));
        write(project / ".cursor/rules/api.mdc", ruleFile(120, index % 9 == 0));
      }
      if (index % 5 == 1) write(project / ".windsurf/rules/handlers.md", ruleFile(ruleLines[index / 5 % 5] / 2, true));
      if (index % 4 == 1) {
        write(
            project / ".gemini/settings.json",
            R"json({"mcpServers": {"db": {"command": "npx", "args": ["-y", "db-mcp"]}}, "context": {"fileName": "AGENTS.md"}})json");
        write(project / "GEMINI.md", guide(40));
      }
      if (index % 6 == 2)
        write(project / "opencode.json",
              R"json({"mcp": {"local": {"type": "local", "command": ["uvx", "tasks-mcp"]}}})json");
      for (int folder = 0; folder < 4; ++folder) {
        write(project / "src" / ("module" + std::to_string(folder)) / "lib/index.ts", "export {};\n");
      }
      write(project / "node_modules/package/AGENTS.md", "not ours\n");
      git(project, {"init", "-q"});
      std::vector<std::string> add = {"add"};
      add.insert(add.end(), tracked.begin(), tracked.end());
      git(project, add);
      git(project, {"commit", "-q", "-m", "start"});
    }

    auto text = readFile(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
    auto decoded = text ? RulePack::decode(*text) : std::unexpected(DecodingError{});
    if (!decoded) std::abort();
    pack = std::move(*decoded);

    ConfigDiscovery discovery(pack, {.home = path});
    files = discovery.discover(discovery.projectRoots(watched), true, true);
    // A warm check finds folders that last changed a while ago: discovery
    // keeps the listings only of folders that have settled.
    std::this_thread::sleep_for(std::chrono::seconds(discovery.options().listingSettleSeconds + 1));
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  std::string path;
  RulePack pack;
  std::vector<std::string> watched = {"~/code"};
  std::vector<DiscoveredFile> files;
};

const Home& home() {
  static const Home shared;
  return shared;
}

// The floor: each discovered file read and parsed once. Gives how many parsed.
std::size_t readAndParseEach() {
  std::size_t parsed = 0;
  for (const DiscoveredFile& file : home().files) {
    auto text = readFile(file.path);
    if (!text) continue;
    SourceFile source{file.path, std::move(*text), file.format, file.tools, file.projectRoot};
    parsed += RuleEngine::parse(source).has_value() ? 1 : 0;
  }
  return parsed;
}

void BM_ReadAndParse(benchmark::State& state) {
  home();
  for (auto _ : state) benchmark::DoNotOptimize(readAndParseEach());
  state.counters["files"] = static_cast<double>(home().files.size());
}
BENCHMARK(BM_ReadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Discovery alone, which the check does before reading.
void BM_DiscoverOnly(benchmark::State& state) {
  home();
  for (auto _ : state) {
    ConfigDiscovery discovery(home().pack, {.home = home().path});
    benchmark::DoNotOptimize(discovery.discover(discovery.projectRoots(home().watched), true, true));
  }
}
BENCHMARK(BM_DiscoverOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Discovery again with the same value, as each warm check does: folders
// unchanged since the last walk aren't listed again.
void BM_DiscoverAgain(benchmark::State& state) {
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  const std::vector<std::string> roots = discovery.projectRoots(home().watched);
  discovery.discover(roots, true, true);
  for (auto _ : state) benchmark::DoNotOptimize(discovery.discover(roots, true, true));
  state.counters["kept"] = static_cast<double>(discovery.keptListingCount());
}
BENCHMARK(BM_DiscoverAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search for projects under the watched folder, which a check does first.
void BM_ProjectRoots(benchmark::State& state) {
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  for (auto _ : state) benchmark::DoNotOptimize(discovery.projectRoots(home().watched));
}
BENCHMARK(BM_ProjectRoots)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DoctorRunWarm(benchmark::State& state) {
  Doctor doctor(home().pack, {.home = home().path});
  DoctorReport report = doctor.run(home().watched, true, true);
  for (auto _ : state) {
    report = doctor.run(home().watched, true, true);
    benchmark::DoNotOptimize(report);
  }
  state.counters["files"] = static_cast<double>(report.files.size());
  state.counters["findings"] = static_cast<double>(report.findings.size());
}
BENCHMARK(BM_DoctorRunWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor time of the whole process so far, every thread's (and the
// children's it waited for: the version commands).
double processCPUSeconds() {
  timespec now = {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  rusage children = {};
  ::getrusage(RUSAGE_CHILDREN, &children);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 +
         static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
         static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
}

// The warm check and the floor taken turn about, so that both meet the same
// moments of a busy machine, and the ratio of their total times: "ratio" of
// the time waited (the check reads on several threads, the floor on one),
// "cpuRatio" of the processor time spent, which is what the check costs the
// machine.
void BM_WarmCheckOverFloor(benchmark::State& state) {
  Doctor doctor(home().pack, {.home = home().path});
  DoctorReport report = doctor.run(home().watched, true, true);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor{}, check{};
  double floorCPU = 0, checkCPU = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double startCPU = processCPUSeconds();
    benchmark::DoNotOptimize(readAndParseEach());
    const Clock::time_point between = Clock::now();
    const double betweenCPU = processCPUSeconds();
    report = doctor.run(home().watched, true, true);
    benchmark::DoNotOptimize(report);
    floor += between - start;
    check += Clock::now() - between;
    floorCPU += betweenCPU - startCPU;
    checkCPU += processCPUSeconds() - betweenCPU;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floor).count() / iterations;
  state.counters["check_ms"] = std::chrono::duration<double, std::milli>(check).count() / iterations;
  state.counters["ratio"] = std::chrono::duration<double>(check) / std::chrono::duration<double>(floor);
  state.counters["cpuRatio"] = floorCPU > 0 ? checkCPU / floorCPU : 0;
}
BENCHMARK(BM_WarmCheckOverFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A warm check with a pack that has no rules: the check's own share (project
// search, discovery, reading, parsing, inventory, version probes and tool
// presence), beside the floor and the whole warm check.
void BM_DoctorRunWarmWithoutRules(benchmark::State& state) {
  RulePack pack = home().pack;
  pack.rules.clear();
  Doctor doctor(std::move(pack), {.home = home().path});
  DoctorReport report = doctor.run(home().watched, true, true);
  for (auto _ : state) {
    report = doctor.run(home().watched, true, true);
    benchmark::DoNotOptimize(report);
  }
  state.counters["files"] = static_cast<double>(report.files.size());
}
BENCHMARK(BM_DoctorRunWarmWithoutRules)->Unit(benchmark::kMillisecond)->UseRealTime();

// Read, parse and evaluate the discovered files with warm machine facts:
// the rule engine's share of a warm check, beside the floor above.
std::vector<ParsedFile> readAndParse() {
  std::vector<ParsedFile> parsed;
  for (const DiscoveredFile& file : home().files) {
    if (file.format == FileFormat::directory) continue;
    auto text = readFile(file.path);
    if (!text) continue;
    SourceFile source{file.path, std::move(*text), file.format, file.tools, file.projectRoot};
    auto result = RuleEngine::parse(source);
    parsed.push_back(ParsedFile{std::move(source), std::move(result)});
  }
  return parsed;
}

void BM_ReadParseEvaluateWarm(benchmark::State& state) {
  const EvaluationContext context{home().path, {}, std::make_shared<SystemFacts>(home().path)};
  std::size_t findings = RuleEngine{home().pack}.evaluate(readAndParse(), context).size();
  for (auto _ : state) {
    findings = RuleEngine{home().pack}.evaluate(readAndParse(), context).size();
    benchmark::DoNotOptimize(findings);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_ReadParseEvaluateWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each rule on its own over the parsed files (warm facts), to see where an
// evaluation's time goes. Run with --benchmark_filter=EvaluateOneRule.
void BM_EvaluateOneRule(benchmark::State& state) {
  static const std::vector<ParsedFile> parsed = readAndParse();
  const auto index = static_cast<std::size_t>(state.range(0));
  const Rule& rule = home().pack.rules[index];
  const EvaluationContext context{home().path, {}, std::make_shared<SystemFacts>(home().path)};
  const std::set<std::string> only{rule.id};
  benchmark::DoNotOptimize(RuleEngine{home().pack}.evaluate(parsed, context, only));
  for (auto _ : state) benchmark::DoNotOptimize(RuleEngine{home().pack}.evaluate(parsed, context, only));
  state.SetLabel(rule.id);
}
// One run per rule of the built-in pack, however many it has.
void eachRule(benchmark::internal::Benchmark* benchmark) {
  auto text = readFile(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
  auto decoded = text ? RulePack::decode(*text) : std::unexpected(DecodingError{});
  const auto count = decoded ? static_cast<std::int64_t>(decoded->rules.size()) : 0;
  if (count > 0) benchmark->DenseRange(0, count - 1);
}
BENCHMARK(BM_EvaluateOneRule)->Apply(eachRule)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DoctorRunCold(benchmark::State& state) {
  std::size_t findings = 0;
  for (auto _ : state) {
    Doctor doctor(home().pack, {.home = home().path});
    DoctorReport report = doctor.run(home().watched, true, true);
    findings = report.findings.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_DoctorRunCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::vector<std::string> readablePaths() {
  std::vector<std::string> paths;
  for (const DiscoveredFile& file : home().files) paths.push_back(file.path);
  return paths;
}

// git's part of a cold check, the way single questions ask it: up to two
// runs per path.
void BM_GitEachPathAlone(benchmark::State& state) {
  const std::vector<std::string> paths = readablePaths();
  for (auto _ : state) {
    SystemFacts facts(home().path);
    for (const std::string& path : paths) benchmark::DoNotOptimize(facts.gitStatus(path));
  }
}
BENCHMARK(BM_GitEachPathAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GitOncePerRepository(benchmark::State& state) {
  const std::vector<std::string> paths = readablePaths();
  for (auto _ : state) {
    SystemFacts facts(home().path);
    facts.prepareGitStatus(paths, true);
    for (const std::string& path : paths) benchmark::DoNotOptimize(facts.gitStatus(path));
  }
}
BENCHMARK(BM_GitOncePerRepository)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lanternwick
