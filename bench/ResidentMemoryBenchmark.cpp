// How much memory a process keeps when it reads one large JSON file again and
// again, one document alive at a time: the resident size after the first
// reading and after the hundredth, for our parser, for nlohmann::json's, and
// for warm configuration checks of a home whose ~/.claude.json is 20 MB (real
// ones reach tens of MB: the agent keeps every project's prompt history
// there), the latter also with one malloc heap for all threads. Each workload
// runs in a child process of its own, so none inherits another's heap, and
// they are measured side by side in one run.
//
// Counters: rss_1_MB and rss_100_MB (resident size after 1 and after 100),
// peak_MB (the child's high-water mark) and growth (rss_100 / rss_1). The
// time is that of the 100 readings. The warm checks run 300 times, and give
// peak_10_MB and peak_300_MB (the high-water mark after 10 and after 300
// checks) and peak_growth, their ratio: a check's memory must stay flat.

#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "bench/Support/DeterministicRandom.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using Random = bench::DeterministicRandom;

constexpr int readings = 100;
constexpr std::size_t fileBytes = std::size_t{20} << 20;

const char* const prompts[] = {"fix the flaky test in the web package",
                               "explain the build script",
                               "why does `pnpm build` fail on CI?\\nIt says \\\"module not found\\\"",
                               "rename the Größe column",
                               "add a retry to the upload",
                               "write the release notes for 2.4",
                               "画像 を 縮小 する",
                               "tidy the imports"};

// A user-state file the way the agent grows it: an entry per project opened,
// each with its prompt history and what was pasted into it.
std::string userState(const std::string& home, std::size_t targetBytes) {
  Random random(7);
  std::string text = R"json({"numStartups": 212, "installMethod": "native", "mcpServers": {
  "github": {"command": "docker", "args": ["run", "-e", "GITHUB_PERSONAL_ACCESS_TOKEN", "ghcr.io/github/github-mcp-server"]},
  "files": {"command": "npx", "args": ["-y", "@modelcontextprotocol/server-filesystem", "/tmp"]}},
  "projects": {)json";
  for (int project = 0; text.size() < targetBytes; ++project) {
    if (project > 0) text += ",";
    text += "\n    \"" + home + "/code/project" + std::to_string(project) + "\": {\"allowedTools\": [], \"history\": [";
    const std::size_t entries = 20 + random.below(80);
    for (std::size_t entry = 0; entry < entries; ++entry) {
      if (entry > 0) text += ", ";
      text += "{\"display\": \"" + std::string(prompts[random.below(std::size(prompts))]) + "\", \"pastedContents\": {";
      if (random.below(4) == 0) {
        text += "\"1\": {\"id\": 1, \"type\": \"text\", \"content\": \"";
        const std::size_t lines = 5 + random.below(60);
        for (std::size_t line = 0; line < lines; ++line) {
          text += "at Object.<anonymous> (/srv/app/src/module" + std::to_string(random.below(500)) +
                  ".ts:" + std::to_string(random.below(900)) + ":" + std::to_string(random.below(80)) + ")\\n";
        }
        text += "\"}";
      }
      text += "}}";
    }
    text += "], \"mcpServers\": {}, \"enabledMcpjsonServers\": [], \"hasTrustDialogAccepted\": true, \"lastCost\": " +
            std::to_string(random.below(100000) / 1000.0) +
            ", \"lastDuration\": " + std::to_string(random.below(900000)) +
            ", \"lastTotalInputTokens\": " + std::to_string(random.below(400000)) + "}";
  }
  return text + "\n  }\n}\n";
}

void write(const fs::path& path, std::string_view contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << contents;
}

// A home with a 20 MB ~/.claude.json beside the usual small files, made once.
struct Home {
  Home() {
    std::string pattern = (fs::temp_directory_path() / "lanternwick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    const fs::path home = path;
    write(home / ".claude.json", userState(path, fileBytes));
    write(home / ".claude/settings.json",
          R"json({"permissions": {"allow": ["Bash(npm run test:*)"], "deny": ["Read(./.env)"]}})json");
    write(home / ".claude/CLAUDE.md", "# Notes\n\nKeep modules small.\n");
    write(home / ".codex/config.toml", "model = \"o4\"\n");
    write(home / "code/project0/AGENTS.md", "# Working here\n\nRun the tests first.\n");
    auto text = readFile(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
    auto decoded = text ? RulePack::decode(*text) : std::unexpected(DecodingError{});
    if (!decoded) std::abort();
    pack = std::move(*decoded);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  std::string stateFile() const { return path + "/.claude.json"; }

  std::string path;
  RulePack pack;
};

const Home& home() {
  static const Home shared;
  return shared;
}

// The resident size and the high-water mark of this process, in bytes.
struct Resident {
  double now = 0;
  double peak = 0;
};

Resident resident() {
  Resident result;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    double* field = line.starts_with("VmRSS:") ? &result.now : line.starts_with("VmHWM:") ? &result.peak : nullptr;
    if (field != nullptr) *field = std::strtod(line.c_str() + 6, nullptr) * 1024;  // given in kB
  }
  return result;
}

struct Measurement {
  double afterOne = 0;
  double afterAll = 0;
  double peak = 0;
  double peakAfterTen = 0;
};

// Runs `setUp` and then `once` `times` times in a child process, and gives
// the child's resident sizes after the first and the last.
Measurement measureInChild(const std::function<void()>& setUp, const std::function<void()>& once,
                           int times = readings) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (setUp) setUp();
    Measurement measured;
    once();
    measured.afterOne = resident().now;
    for (int reading = 1; reading < times; ++reading) {
      once();
      if (reading + 1 == 10) measured.peakAfterTen = resident().peak;
    }
    const Resident last = resident();
    measured.afterAll = last.now;
    measured.peak = last.peak;
    const bool written = ::write(pipeEnds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Measurement measured;
  const bool read = ::read(pipeEnds[0], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return measured;
}

void report(benchmark::State& state, const Measurement& measured) {
  constexpr double megabyte = 1 << 20;
  state.counters["rss_1_MB"] = measured.afterOne / megabyte;
  state.counters["rss_100_MB"] = measured.afterAll / megabyte;
  state.counters["peak_MB"] = measured.peak / megabyte;
  state.counters["growth"] = measured.afterAll / measured.afterOne;
}

constexpr int warmCheckCount = 300;

void reportChecks(benchmark::State& state, const Measurement& measured) {
  constexpr double megabyte = 1 << 20;
  state.counters["rss_1_MB"] = measured.afterOne / megabyte;
  state.counters["peak_10_MB"] = measured.peakAfterTen / megabyte;
  state.counters["peak_300_MB"] = measured.peak / megabyte;
  state.counters["rss_300_MB"] = measured.afterAll / megabyte;
  state.counters["peak_growth"] = measured.peak / measured.peakAfterTen;
}

std::string readStateFile() {
  auto text = readFile(home().stateFile());
  if (!text) std::abort();
  return std::move(*text);
}

void BM_ReadingsOf20MB_Ours(benchmark::State& state) {
  home();
  for (auto _ : state) {
    report(state, measureInChild({}, [] {
             auto node = JSONParser{}.parse(readStateFile());
             if (!node) std::abort();
             benchmark::DoNotOptimize(node);
           }));
  }
}
BENCHMARK(BM_ReadingsOf20MB_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReadingsOf20MB_Nlohmann(benchmark::State& state) {
  home();
  for (auto _ : state) {
    report(state, measureInChild({}, [] {
             nlohmann::json json = nlohmann::json::parse(readStateFile());
             benchmark::DoNotOptimize(json);
           }));
  }
}
BENCHMARK(BM_ReadingsOf20MB_Nlohmann)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Warm checks: one Doctor (and its machine facts) kept across the checks, as
// the app keeps it. A check reads and parses on several threads; glibc gives
// each its own heap, which keeps up to twice its mmap threshold free at its
// end (and the threshold rises to the largest mapped block freed, here the
// 20 MB text): `oneMallocArena` runs the same checks with every thread
// allocating from the one main heap (mallopt M_ARENA_MAX 1, set before any
// thread starts) beside the default. The check reads a large file on its own
// thread and hands free heap memory back at its end, so the default must
// stay as flat as the one heap: peak_growth near 1.
void warmChecks(benchmark::State& state, bool oneMallocArena) {
  home();
  for (auto _ : state) {
    std::unique_ptr<Doctor> doctor;
    reportChecks(state, measureInChild(
                            [&] {
                              if (oneMallocArena) ::mallopt(M_ARENA_MAX, 1);
                              ::setenv("HOME", home().path.c_str(), 1);
                              ::setenv("SHELL", "/bin/sh", 1);
                              ::setenv("PATH", (home().path + "/bin:/usr/bin:/bin").c_str(), 1);
                              doctor = std::make_unique<Doctor>(home().pack, Doctor::Options{.home = home().path});
                            },
                            [&] {
                              DoctorReport checked = doctor->run({"~/code"}, true, true);
                              if (checked.files.empty()) std::abort();
                              benchmark::DoNotOptimize(checked);
                            },
                            warmCheckCount));
  }
}

void BM_WarmChecksWith20MBState(benchmark::State& state) { warmChecks(state, false); }
BENCHMARK(BM_WarmChecksWith20MBState)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_WarmChecksWith20MBState_OneMallocArena(benchmark::State& state) { warmChecks(state, true); }
BENCHMARK(BM_WarmChecksWith20MBState_OneMallocArena)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace lanternwick
