// Finding the configuration files of a home folder with 150 git projects
// under a watched folder, with the built-in rule pack, beside the
// straightforward way: each spec's pattern resolved for each root and globbed
// on its own, compiling its wildcard segments and listing its folders afresh.
// Then classifying every file found, beside compiling each spec's whole
// pattern per path.

#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/Document/Glob.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

constexpr int projectCount = 150;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "{}\n";
}

// Each project: a repository with the usual instruction and settings files,
// a source tree four levels deep, and a dependency tree discovery must skip.
struct Home {
  Home() {
    std::string pattern = (fs::temp_directory_path() / "lanternwick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    touch(path + "/.claude/settings.json");
    touch(path + "/.claude/CLAUDE.md");
    touch(path + "/.codex/config.toml");
    touch(path + "/.cursor/mcp.json");
    for (int index = 0; index < projectCount; ++index) {
      const fs::path project =
          fs::path(path) / "code" / ("group" + std::to_string(index % 10)) / ("project" + std::to_string(index));
      fs::create_directories(project / ".git/objects");
      for (const char* file : {"AGENTS.md", "CLAUDE.md", ".claude/settings.json", ".mcp.json",
                               ".cursor/rules/style.mdc", "src/CLAUDE.md"}) {
        touch(project / file);
      }
      for (int folder = 0; folder < 8; ++folder) {
        touch(project / "src" / ("module" + std::to_string(folder)) / "lib/util/index.ts");
      }
      for (int package = 0; package < 20; ++package) {
        touch(project / "node_modules" / ("package" + std::to_string(package)) / "AGENTS.md");
      }
    }
    auto text = readFile(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
    auto decoded = text ? RulePack::decode(*text) : std::unexpected(DecodingError{});
    if (!decoded) std::abort();
    pack = std::move(*decoded);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  std::string path;
  RulePack pack;
};

const Home& home() {
  static const Home shared;
  return shared;
}

void BM_DiscoverHome(benchmark::State& state) {
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  std::size_t files = 0;
  for (auto _ : state) {
    std::vector<std::string> roots = discovery.projectRoots({"~/code"});
    std::vector<DiscoveredFile> found = discovery.discover(roots, true, true);
    files = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_DiscoverHome)->Unit(benchmark::kMillisecond);

// The peer: one glob per path record and root, nothing shared between them.
void BM_DiscoverHomeGlobPerRoot(benchmark::State& state) {
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  const FolderGlob folders({.home = discovery.home()});
  std::size_t files = 0;
  for (auto _ : state) {
    std::vector<std::string> roots = discovery.projectRoots({"~/code"});
    std::unordered_map<std::string, std::vector<std::string>> specsByPath;
    for (const ToolSpec& tool : home().pack.tools) {
      for (const PathSpec& spec : tool.configFiles) {
        std::vector<std::optional<std::string>> specRoots = {std::nullopt};
        if (spec.scope == PathScope::project) specRoots.assign(roots.begin(), roots.end());
        for (const std::optional<std::string>& root : specRoots) {
          for (std::string& path : folders.glob(discovery.resolvePattern(spec.path, root))) {
            specsByPath[std::move(path)].push_back(spec.id);
          }
        }
      }
    }
    files = specsByPath.size();
    benchmark::DoNotOptimize(specsByPath);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_DiscoverHomeGlobPerRoot)->Unit(benchmark::kMillisecond);

std::vector<DiscoveredFile> homeFiles() {
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  return discovery.discover(discovery.projectRoots({"~/code"}), true, true);
}

void BM_ClassifyHome(benchmark::State& state) {
  const std::vector<DiscoveredFile> files = homeFiles();
  for (auto _ : state) {
    // One value per check, as the configuration check makes it.
    ConfigDiscovery discovery(home().pack, {.home = home().path});
    std::size_t matched = 0;
    for (const DiscoveredFile& file : files) matched += discovery.classify(file.path, file.projectRoot) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ClassifyHome)->Unit(benchmark::kMillisecond);

// The peer: every spec's whole pattern, root included, compiled per path.
void BM_ClassifyHomeCompilePerPath(benchmark::State& state) {
  const std::vector<DiscoveredFile> files = homeFiles();
  ConfigDiscovery discovery(home().pack, {.home = home().path});
  for (auto _ : state) {
    std::size_t matched = 0;
    for (const DiscoveredFile& file : files) {
      bool any = false;
      for (const ToolSpec& tool : home().pack.tools) {
        for (const auto* list : {&tool.configFiles, &tool.leftovers}) {
          for (const PathSpec& spec : *list) {
            if (spec.scope == PathScope::project && !file.projectRoot) continue;
            auto glob = Glob::compile(discovery.resolvePattern(spec.path, file.projectRoot));
            any = (glob && glob->matcher(home().path).matches(file.path)) || any;
          }
        }
      }
      matched += any ? 1 : 0;
    }
    benchmark::DoNotOptimize(matched);
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ClassifyHomeCompilePerPath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lanternwick
