// File-glob matching alone: the native form beside the ICU expression it
// stands for, on the same glob and path in one run. The cases are the rule
// pack's kinds of glob against paths of the length a generated home holds; the
// last one matches every glob of the pack against a set of paths, as a check
// does before any rule runs.

#include "RuleEngine/Document/Glob.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lanternwick::Glob;

// Times glob matching in two ways: one glob against one path, and a whole set of globs against a
// whole set of paths. Globs are compiled and bound to this home folder before any timed loop, so
// the loops measure matching alone. The single-case benchmarks take an index into the case table,
// fetch the prepared matcher for it and check its answer before they start timing. Paths below are
// spelled with the same home prefix, which the globs starting with ~ depend on.
constexpr const char* home = "/tmp/lanternwick-bench-abcdef";

struct Case {
  const char* name;
  const char* pattern;
  const char* path;
};

// A row's position is the benchmark's argument, and matcherFor relies on the same position. Rows
// can be added freely, because both registrations take their range from the size of this table.
const Case cases[] = {
    {"windsurf-rules/miss", "**/.windsurf/rules/*.md", "/tmp/lanternwick-bench-abcdef/code/group5/project95/AGENTS.md"},
    {"windsurf-rules/hit", "**/.windsurf/rules/*.md",
     "/tmp/lanternwick-bench-abcdef/code/group5/project95/.windsurf/rules/style.md"},
    {"agents-md/hit", "**/AGENTS.md", "/tmp/lanternwick-bench-abcdef/code/group5/project95/AGENTS.md"},
    {"commands/hit", "**/.claude/commands/**/*.md",
     "/tmp/lanternwick-bench-abcdef/code/group5/project95/.claude/commands/review/deep.md"},
    {"home-plugins/hit", "~/.claude/plugins/**/hooks/hooks.json",
     "/tmp/lanternwick-bench-abcdef/.claude/plugins/cache/tools/hooks/hooks.json"},
    {"braces/hit", "*.{json,jsonc}", "/tmp/lanternwick-bench-abcdef/code/group5/project95/opencode.jsonc"},
    {"class/hit", "/etc/[!.]*", "/etc/hosts"},
};

// The argument must be a reference to an element of cases itself, because its index comes from
// pointer subtraction; a copy of a row would give a meaningless index. All matchers are built on
// the first call and kept, so the reference returned stays valid.
const Glob::Matcher& matcherFor(const Case& c) {
  static std::vector<Glob::Matcher> matchers = [] {
    std::vector<Glob::Matcher> all;
    for (const Case& each : cases) {
      auto glob = Glob::compile(each.pattern);
      // Stopping here keeps matchers and cases parallel. Skipping a bad pattern would shift each
      // later matcher by one row.
      if (!glob) std::abort();
      all.push_back(glob->matcher(home));
    }
    return all;
  }();
  return matchers[static_cast<std::size_t>(&c - cases)];
}

void BM_GlobNative(benchmark::State& state) {
  const Case& c = cases[state.range(0)];
  const Glob::Matcher& matcher = matcherFor(c);
  // An empty result means the native form gives no answer, which differs from answering "no
  // match". The miss case therefore passes this check, since its result holds false.
  if (!matcher.matchesNatively(c.path)) {
    state.SkipWithError("The native form does not decide this path.");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(matcher.matches(c.path));
  state.SetLabel(c.name);
}
// DenseRange includes both ends, hence the minus one: seven cases give the arguments 0 to 6.
BENCHMARK(BM_GlobNative)->DenseRange(0, std::size(cases) - 1)->Unit(benchmark::kNanosecond);

void BM_GlobExpression(benchmark::State& state) {
  const Case& c = cases[state.range(0)];
  const Glob::Matcher& matcher = matcherFor(c);
  // The answers are compared once before the loop, so that the two benchmarks time the same
  // question with the same outcome.
  if (*matcher.matchesNatively(c.path) != matcher.matchesByExpression(c.path)) {
    state.SkipWithError("The native form and the expression disagree.");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(matcher.matchesByExpression(c.path));
  state.SetLabel(c.name);
}
BENCHMARK(BM_GlobExpression)->DenseRange(0, std::size(cases) - 1)->Unit(benchmark::kNanosecond);

// Every glob of the rule pack against 400 paths of a generated home, without
// the engine's literal-ending shortcut.
struct PackGlobs {
  std::vector<Glob::Matcher> matchers;
  std::vector<std::string> paths;

  PackGlobs() {
    const char* patterns[] = {"**/.claude/agents/*.md",
                              "**/.claude/commands/**/*.md",
                              "**/.claude/rules/**/*.md",
                              "**/.claude/settings.json",
                              "**/.claude/settings.local.json",
                              "**/.claude/skills/*/SKILL.md",
                              "**/.cursor/hooks.json",
                              "**/.cursor/mcp.json",
                              "**/.cursor/rules/**/*.mdc",
                              "**/.cursorrules",
                              "**/.gemini/settings.json",
                              "**/.mcp.json",
                              "**/.windsurf/hooks.json",
                              "**/.windsurf/rules/*.md",
                              "**/.windsurfrules",
                              "**/AGENTS.md",
                              "**/CLAUDE.local.md",
                              "**/CLAUDE.md",
                              "**/GEMINI.md",
                              "**/opencode.json",
                              "**/opencode.jsonc",
                              "/etc/claude-code/managed-mcp.json",
                              "~/.claude.json",
                              "~/.claude/plugins/**/hooks/hooks.json",
                              "~/.codex/config.toml",
                              "~/.gemini/settings.json"};
    for (const char* pattern : patterns) matchers.push_back(Glob::compile(pattern)->matcher(home));
    const char* names[] = {"AGENTS.md",
                           "CLAUDE.md",
                           ".mcp.json",
                           ".claude/settings.json",
                           ".cursor/rules/style.mdc",
                           ".windsurf/rules/a.md",
                           ".claude/commands/x/y.md",
                           "GEMINI.md"};
    // The name comes from index % 8, the project from index / 8 and the group from index % 10.
    // Index 13 gives code/group3/project1/.windsurf/rules/a.md. Project and name together fix the
    // index, so no path occurs twice.
    for (int index = 0; index < 400; ++index) {
      paths.push_back(std::string(home) + "/code/group" + std::to_string(index % 10) + "/project" +
                      std::to_string(index / 8) + "/" + names[index % 8]);
    }
  }
};

template <bool native>
void BM_GlobPackOverPaths(benchmark::State& state) {
  // Each instantiation of the template keeps its own pack, built on its first call and outside the
  // timed loop.
  static const PackGlobs pack;
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const Glob::Matcher& matcher : pack.matchers) {
      for (const std::string& path : pack.paths) {
        // Each match adds 0 or 1. One iteration makes 26 × 400 = 10,400 calls, so the reported
        // time is for the whole sweep and not for one match.
        matched += native ? matcher.matches(path) : matcher.matchesByExpression(path);
      }
    }
    // Handing over the sum keeps the compiler from dropping the matching as unused work.
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_GlobPackOverPaths<true>)->Name("BM_GlobPackOverPaths/native")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobPackOverPaths<false>)->Name("BM_GlobPackOverPaths/expression")->Unit(benchmark::kMicrosecond);

}  // namespace
