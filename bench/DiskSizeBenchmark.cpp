// Folder sizes of a generated node_modules-like tree, measured by
// DirectorySize in this process and by `du -s -B1` and `gdu` (non-interactive)
// as child processes, warm (everything in the page cache) and cold (caches
// dropped before each run, which needs root), plus the size cache's re-scan of
// the unchanged tree. Dropping the caches flushes them for everyone on the
// machine, so the cold runs are left out unless asked for with --drop-caches. The tree is built once per size in a
// temporary folder and removed at exit.
//
// Tree: projects with a node_modules folder each, six levels deep from the
// tree's root; of the entries in package folders 10 % are symbolic links and
// 20 % hard links to files of a store outside the tree (as pnpm lays them out).
//
//   scripts/bench DiskSizeBenchmark --benchmark_filter=/100000
//   sudo build/bench/bench/DiskSizeBenchmark --drop-caches

#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

constexpr int projectCount = 10;

struct Tree {
  std::string base;                   // holds the tree and the store
  std::string root;                   // the measured tree
  std::vector<std::string> projects;  // each project's node_modules
  int64_t files = 0;

  ~Tree() {
    std::error_code ignored;
    if (!base.empty()) fs::remove_all(base, ignored);
  }
};

void writeFile(const std::string& path, std::size_t bytes) {
  static const std::string filler(64 * 1024, 'j');
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (bytes > 0 && ::write(fd, filler.data(), bytes) < 0) std::perror("write");
  ::close(fd);
}

// root/pNN/node_modules/<package>/<folder>/<folder>/<entry>: six levels.
std::unique_ptr<Tree> buildTree(int64_t fileCount) {
  auto tree = std::make_unique<Tree>();
  std::string pattern = (fs::temp_directory_path() / "lanternwick-disk-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return tree;
  tree->base = pattern;
  tree->root = tree->base + "/tree";
  const std::string store = tree->base + "/store";
  fs::create_directories(store);

  std::mt19937_64 random(42);
  std::uniform_int_distribution<int> percent(0, 99);
  // Small files dominate node_modules; a few are tens of kilobytes.
  auto fileSize = [&]() -> std::size_t {
    int roll = percent(random);
    if (roll < 5) return 0;
    if (roll < 80) return 100 + random() % 4000;
    if (roll < 97) return 4096 + random() % 12000;
    return 16384 + random() % 48000;
  };

  std::vector<std::string> storeFiles;
  const int64_t perProject = fileCount / projectCount;
  const int entriesPerFolder = 10;
  const int foldersPerLevel = 6;
  int64_t made = 0;
  for (int project = 0; project < projectCount; ++project) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d", project);
    const std::string modules = tree->root + "/" + name + "/node_modules";
    tree->projects.push_back(modules);
    const int64_t target = made + perProject;
    for (int package = 0; made < target; ++package) {
      const std::string packageFolder = modules + "/package-" + std::to_string(package);
      fs::create_directories(packageFolder);
      writeFile(packageFolder + "/package.json", 600 + random() % 1500);
      ++made;
      for (int a = 0; a < foldersPerLevel && made < target; ++a) {
        for (int b = 0; b < foldersPerLevel && made < target; ++b) {
          const std::string folder = packageFolder + "/lib" + std::to_string(a) + "/mod" + std::to_string(b);
          fs::create_directories(folder);
          for (int entry = 0; entry < entriesPerFolder && made < target; ++entry, ++made) {
            const std::string path = folder + "/file" + std::to_string(entry) + ".js";
            const int roll = percent(random);
            if (roll < 10 && entry > 0) {
              ::symlink(("file" + std::to_string(entry - 1) + ".js").c_str(), path.c_str());
            } else if (roll < 30) {
              // Each store file is linked into the tree twice on average.
              if (storeFiles.empty() || percent(random) < 50) {
                storeFiles.push_back(store + "/" + std::to_string(storeFiles.size()));
                writeFile(storeFiles.back(), fileSize());
              }
              ::link(storeFiles[random() % storeFiles.size()].c_str(), path.c_str());
            } else {
              writeFile(path, fileSize());
            }
          }
        }
      }
    }
  }
  tree->files = made;
  ::sync();
  return tree;
}

const Tree& treeOf(int64_t fileCount) {
  static std::map<int64_t, std::unique_ptr<Tree>> trees;
  auto& tree = trees[fileCount];
  if (!tree) tree = buildTree(fileCount);
  return *tree;
}

// Runs a command with its output thrown away and waits for it.
int runQuietly(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// The first number a command prints.
int64_t firstNumberPrinted(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  long long number = -1;
  if (std::fscanf(pipe, "%lld", &number) != 1) number = -1;
  ::pclose(pipe);
  return number;
}

bool dropCaches() {
  ::sync();
  int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool dropped = ::write(fd, "3\n", 2) == 2;
  ::close(fd);
  return dropped;
}

enum class Cache { warm, cold };

template <class Measure>
void run(benchmark::State& state, Cache cache, Measure measure) {
  const Tree& tree = treeOf(state.range(0));
  if (tree.root.empty()) {
    state.SkipWithError("could not build the tree");
    return;
  }
  if (cache == Cache::warm) measure(tree);  // fills the page cache
  for (auto _ : state) {
    if (cache == Cache::cold) {
      state.PauseTiming();
      const bool dropped = dropCaches();
      state.ResumeTiming();
      if (!dropped) {
        state.SkipWithError("can't drop the page cache here (needs root)");
        return;
      }
    }
    measure(tree);
  }
  state.counters["files"] = static_cast<double>(tree.files);
}

void directorySize(const Tree& tree) { benchmark::DoNotOptimize(DirectorySize::size(tree.root)); }
void du(const Tree& tree) { runQuietly({"du", "-s", "-B1", tree.root}); }
void gdu(const Tree& tree) { runQuietly({"gdu", "-n", "-p", "-s", "-x", "--no-prefix", tree.root}); }

void BM_DirectorySize_Warm(benchmark::State& state) {
  run(state, Cache::warm, directorySize);
  const Tree& tree = treeOf(state.range(0));
  state.counters["bytes"] = static_cast<double>(DirectorySize::size(tree.root));
  state.counters["duBytes"] = static_cast<double>(firstNumberPrinted("du -s -B1 '" + tree.root + "'"));
}
void BM_Du_Warm(benchmark::State& state) { run(state, Cache::warm, du); }
void BM_Gdu_Warm(benchmark::State& state) { run(state, Cache::warm, gdu); }
void BM_DirectorySize_Cold(benchmark::State& state) { run(state, Cache::cold, directorySize); }
void BM_Du_Cold(benchmark::State& state) { run(state, Cache::cold, du); }
void BM_Gdu_Cold(benchmark::State& state) { run(state, Cache::cold, gdu); }

// The scan asking the cache for every project's node_modules once more, with
// nothing changed: one signature per folder instead of a walk.
template <Cache cache>
void BM_SizeCacheRescan(benchmark::State& state) {
  SizeCache sizes(std::nullopt);
  const SizeCache::Reuse reuse{std::chrono::system_clock::now(), std::chrono::hours(1)};
  for (const std::string& project : treeOf(state.range(0)).projects) sizes.size(project, reuse);
  run(state, cache, [&](const Tree& tree) {
    for (const std::string& project : tree.projects) benchmark::DoNotOptimize(sizes.size(project, reuse));
  });
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void coldSizes(benchmark::internal::Benchmark* benchmark) { sizes(benchmark->Iterations(3)); }

BENCHMARK(BM_DirectorySize_Warm)->Apply(sizes);
BENCHMARK(BM_Du_Warm)->Apply(sizes);
BENCHMARK(BM_Gdu_Warm)->Apply(sizes);
BENCHMARK(BM_SizeCacheRescan<Cache::warm>)->Apply(sizes);

void registerColdRuns() {
  benchmark::RegisterBenchmark("BM_DirectorySize_Cold", BM_DirectorySize_Cold)->Apply(coldSizes);
  benchmark::RegisterBenchmark("BM_Du_Cold", BM_Du_Cold)->Apply(coldSizes);
  benchmark::RegisterBenchmark("BM_Gdu_Cold", BM_Gdu_Cold)->Apply(coldSizes);
  benchmark::RegisterBenchmark("BM_SizeCacheRescan<Cache::cold>", BM_SizeCacheRescan<Cache::cold>)->Apply(coldSizes);
}

}  // namespace
}  // namespace lanternwick

int main(int argc, char** argv) {
  std::vector<char*> arguments;
  bool coldRuns = false;
  for (int index = 0; index < argc; ++index) {
    if (std::string_view(argv[index]) == "--drop-caches") {
      coldRuns = true;
    } else {
      arguments.push_back(argv[index]);
    }
  }
  if (coldRuns) {
    lanternwick::registerColdRuns();
  } else {
    std::fprintf(stderr,
                 "The cold runs are left out: they drop the page cache of the whole machine. "
                 "Run as root with --drop-caches to include them.\n");
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
