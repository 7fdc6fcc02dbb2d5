// The whole disk scan of a generated home folder, first with an empty size
// cache and then again with the cache the first scan filled, counting the git
// processes each scan starts and the process's peak memory.
//
// Home: ~/code holds 10 projects (each a repository whose ignored
// node_modules holds a tenth of 100,000 files, six levels deep) and one
// repository with 30 linked agent worktrees; ~/.cache holds 10 package caches;
// ~/.claude/projects holds 200 transcripts older than the age limit. git runs
// through a wrapper that counts its starts.
//
//   scripts/bench DiskScanBenchmark

#include "LanternwickKit/Disk/DiskScanner.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

constexpr int64_t treeFiles = 100'000;
constexpr int projectCount = 10;
constexpr int worktreeCount = 30;
constexpr int cacheCount = 10;
constexpr int transcriptCount = 200;

// The temporary stream closes, and so flushes, before the mode is set. The chmod makes the mode
// exact whatever the umask, which the 0755 script needs in order to be started.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// Puts "-C folder" before the arguments, so git works in that folder without this process changing
// its own. True only when git ran and exited with 0.
bool git(const std::string& gitPath, const std::string& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-C", folder});
  auto result = ProcessRunner::run(gitPath, arguments, std::nullopt, std::nullopt, 60);
  return result && result->status == 0;
}

// Owns the generated tree: destroying it deletes the folder. An empty path means no folder was
// made, so there is nothing to delete.
struct Home {
  std::string path;
  std::string countingGit;
  std::string counter;
  RulePack pack;
  ~Home() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Sets up with the real git, so none of this work reaches the counter. If no temporary folder can
// be made, the Home comes back with an empty path and an empty pack.
std::unique_ptr<Home> buildHome() {
  auto home = std::make_unique<Home>();
  std::string pattern = (fs::temp_directory_path() / "lanternwick-scan-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return home;
  home->path = pattern;
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  // With system and global configuration turned off above, the commits below take their author and
  // committer from these variables.
  for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) ::setenv(name, "Bench", 1);
  for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) ::setenv(name, "bench@example.invalid", 1);
  const std::string realGit = GitService::findGit().value_or("/usr/bin/git");
  home->counter = home->path + "/git-starts";
  home->countingGit = home->path + "/counting-git";
  // Each start appends one empty line to the counter. The exec then replaces the shell with the
  // real git, so arguments, output and exit status pass through unchanged.
  writeFile(home->countingGit, "#!/bin/sh\necho >> '" + home->counter + "'\nexec '" + realGit + "' \"$@\"\n", 0755);

  const std::string filler(600, 'j');
  // 100,000 / 10 gives 10,000 files a project. The division drops any remainder, so keep treeFiles
  // a multiple of projectCount.
  const int64_t perProject = treeFiles / projectCount;
  for (int project = 0; project < projectCount; ++project) {
    const std::string root = home->path + "/code/p" + std::to_string(project);
    writeFile(root + "/README", "hello\n");
    // Committed with README before the big tree exists, so node_modules is ignored from the start
    // and its files never enter the index.
    writeFile(root + "/.gitignore", "node_modules\n");
    git(realGit, root, {"init", "-q", "-b", "main"});
    git(realGit, root, {"add", "."});
    git(realGit, root, {"commit", "-q", "-m", "start"});
    for (int64_t file = 0; file < perProject; ++file) {
      // node_modules/pkgA/libB/srcC/dirD/fileE: six levels below the root.
      const std::string folder = root + "/node_modules/pkg" + std::to_string(file / 1000) + "/lib" +
                                 std::to_string(file / 100 % 10) + "/src" + std::to_string(file / 10 % 10) + "/d";
      // Ten consecutive files share a folder, so it is made only for the first of them. File 1234
      // becomes pkg1/lib2/src3/d/f4, in the folder made at 1230.
      if (file % 10 == 0) fs::create_directories(folder);
      int fd = ::open((folder + "/f" + std::to_string(file % 10)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        if (::write(fd, filler.data(), filler.size()) < 0) std::perror("write");
        ::close(fd);
      }
    }
  }
  const std::string main = home->path + "/code/agents";
  writeFile(main + "/README", "hello\n");
  git(realGit, main, {"init", "-q", "-b", "main"});
  git(realGit, main, {"add", "."});
  git(realGit, main, {"commit", "-q", "-m", "start"});
  // Each worktree gets its own branch, as git won't check out one branch in two worktrees. The
  // commit above must come first, since they all start from main. Their folders fit the worktrees
  // pattern set below.
  for (int index = 0; index < worktreeCount; ++index) {
    const std::string name = "wt" + std::to_string(index);
    git(realGit, main, {"worktree", "add", "-q", "-b", name, main + "/.claude/worktrees/" + name, "main"});
  }
  for (int index = 0; index < cacheCount; ++index) {
    const std::string cache = home->path + "/.cache/c" + std::to_string(index);
    // 50 files of 40,000 bytes make 2 MB a cache, 20 MB for all ten.
    for (int file = 0; file < 50; ++file) writeFile(cache + "/f" + std::to_string(file), std::string(40'000, 'c'));
    PackageCacheSpec spec;
    spec.id = "c" + std::to_string(index);
    spec.name = spec.id;
    spec.paths = {"~/.cache/c" + std::to_string(index)};
    spec.trash = true;
    // Created on the first pass only: another emplace would replace the list and drop the caches
    // already added.
    if (!home->pack.defaults.packageCaches) home->pack.defaults.packageCaches.emplace();
    home->pack.defaults.packageCaches->push_back(spec);
  }
  // 200 days back from now. The scans' clock runs 60 days ahead, so they see these files as about
  // 260 days old.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 200);
  for (int index = 0; index < transcriptCount; ++index) {
    const std::string file = home->path + "/.claude/projects/-code-p" + std::to_string(index % projectCount) + "/s" +
                             std::to_string(index) + ".jsonl";
    writeFile(file, std::string(2000, 't'));
    // Must follow the write, which would set the time to now again.
    fs::last_write_time(file, old);
  }

  ToolSpec tool;
  tool.id = "claude-code";
  tool.name = "Claude Code";
  PathSpec worktrees;
  worktrees.id = "worktrees";
  worktrees.path = "{project}/.claude/worktrees/*";
  worktrees.kind = PathKind::worktrees;
  worktrees.scope = PathScope::project;
  PathSpec transcripts;
  transcripts.id = "transcripts";
  transcripts.path = "~/.claude/projects/*";
  transcripts.kind = PathKind::transcripts;
  transcripts.sampleFiles = "*.jsonl";
  tool.leftovers = {worktrees, transcripts};
  home->pack.tools = {tool};
  return home;
}

Home& sharedHome() {
  // Built on the first call, before any timed loop, then shared by both benchmarks and deleted at
  // program exit.
  static std::unique_ptr<Home> home = buildHome();
  return *home;
}

// Counts the wrapper's empty lines. A missing file, when no git was started, gives 0.
std::size_t gitStarts(const Home& home) {
  std::ifstream in(home.counter);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

void scanOnce(benchmark::State& state, bool warm) {
  Home& home = sharedHome();
  EmptyProcessTable table;
  AppSettings settings;
  settings.watchedFolders = {home.path + "/code"};
  // Every scan at the same time, so a warm cache's sizes are young enough to be taken.
  const auto clock = fixedClock(std::chrono::system_clock::now() + std::chrono::hours(24 * 60));
  const std::chrono::seconds sizesKeptFor = std::chrono::minutes(30);
  // Lives outside the loop, so every warm iteration finds the sizes the untimed scan below put in.
  // The cold run leaves it unused.
  SizeCache warmCache(std::nullopt);
  if (warm) {
    const DiskScanner first(home.pack, warmCache, table,
                            {.home = home.path,
                             .settings = settings,
                             .git = {.git = home.countingGit},
                             .clock = clock,
                             .sizesKeptFor = sizesKeptFor});
    (void)first.scan();
  }
  std::size_t items = 0, starts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new cache for each cold iteration, so none sees sizes an earlier one stored.
    std::optional<SizeCache> coldCache;
    if (!warm) coldCache.emplace(std::nullopt);
    SizeCache& sizes = warm ? warmCache : *coldCache;
    const DiskScanner scanner(home.pack, sizes, table,
                              {.home = home.path,
                               .settings = settings,
                               .git = {.git = home.countingGit},
                               .clock = clock,
                               .sizesKeptFor = sizesKeptFor});
    // Drops the starts of the warming scan or the previous iteration. The file may not exist yet,
    // hence the ignored error.
    std::error_code ignored;
    fs::remove(home.counter, ignored);
    state.ResumeTiming();
    const DiskReport report = scanner.scan();
    state.PauseTiming();
    // Overwritten each time, so the counters show the last scan and not a sum over iterations.
    items = report.items.size();
    starts = gitStarts(home);
    state.ResumeTiming();
  }
  // ru_maxrss is in kB on Linux and is the process's high-water mark. It never falls, so it
  // includes building the home, and a later benchmark can't show less than an earlier one in the
  // same process.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["items"] = static_cast<double>(items);
  state.counters["git processes"] = static_cast<double>(starts);
  state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_FirstScan(benchmark::State& state) { scanOnce(state, false); }
void BM_SecondScan(benchmark::State& state) { scanOnce(state, true); }

// Real time, because the git processes' work wouldn't show in this process's own CPU time.
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SecondScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace lanternwick
