/*
 * Runs the disk scanner and its helpers against real folders, git repositories, shell scripts and
 * child processes laid out in a temporary home. A test first builds the folders, then describes
 * them in a rule pack, then makes a scanner with a chosen clock, size cache and process table, and
 * compares the items it returns. Sizes are mostly seeded in a cache file, so limits of a million
 * bytes can be checked without writing that much. That fixes the order of steps: a folder must be
 * in its final shape before its size is seeded, because the seed records the folder's signature at
 * that moment.
 */
#include "LanternwickKit/Disk/CachedEnvironments.hpp"
#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Disk/DiskScanner.hpp"
#include "LanternwickKit/Disk/ProgramLookup.hpp"
#include "LanternwickKit/Disk/RunningPrograms.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"
#include "LanternwickKit/Tests/Support/GitTestEnvironment.hpp"
#include "LanternwickKit/Tests/Support/LibGit2Leaks.hpp"
#include "LanternwickKit/Tests/Support/OwnProcessTable.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns void because ASSERT_EQ leaves the function with a bare return. A failed assertion
// therefore ends this helper only; the calling test goes on.
void writeFile(const std::string& path, const std::string& contents, mode_t mode = 0644) {
  writeTestFile(path, contents);
  // The mode is set by chmod after the file exists, so the process's umask can't take bits away
  // from it. The scripts in bin need exactly 0755 to be runnable, and one test needs exactly 0644.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Changes the modification time only and leaves the access time alone. A symbolic link is dated
// itself, not its target, which the environment tests need: an environment's age is read from the
// link that leads to it.
void setModified(const std::string& path, Date date) {
  // The second entry is split into whole seconds and the nanoseconds left over. A date such as
  // dateAt(1'700'000'001) gives {1700000001, 0}.
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {std::chrono::system_clock::to_time_t(date), static_cast<long>((date.time_since_epoch() % 1s) / 1ns)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Counts from 1970, the epoch of system_clock. dateAt(1'000'000'000) is in September 2001, so even
// that clock is later than the start of 2001 at which seeded sizes are measured.
Date dateAt(int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

// A program the test starts from a copy of sleep, so its name is the test's;
// killed and reaped at the end.
class SleepingProgram {
 public:
  // Starts the program with the argument 60 and returns once /proc shows it, or after 200 tries of
  // 10 ms, about two seconds. The executable must be an absolute path without symbolic links,
  // since it is compared as text with the resolved path the kernel reports.
  SleepingProgram(const std::string& executable, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty folder means the child keeps the test's own working folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // argv holds pointers into these strings, so they have to stay alive and unchanged until
    // posix_spawn has returned. The list ends with a null pointer, as exec requires.
    std::vector<std::string> arguments = {executable, "60"};
    std::vector<char*> argv = {arguments[0].data(), arguments[1].data(), nullptr};
    // posix_spawn returns an error number and leaves pid_ unspecified on failure, so it is put
    // back to -1. Tests check pid() > 0 before they rely on the child.
    if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The kernel shows the new program once exec is done.
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    for (int attempt = 0; attempt < 200 && fs::read_symlink(exe, error_) != fs::path(executable); ++attempt) {
      std::this_thread::sleep_for(10ms);
    }
  }
  // The check on pid_ matters: kill with -1 would signal every process the user may signal.
  // Waiting after the kill removes the zombie, so the process table no longer holds the child when
  // the destructor returns.
  ~SleepingProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  // -1 means that no child was started, and there is nothing to kill or reap.
  pid_t pid_ = -1;
  // Passed to read_symlink so that a /proc entry that can't be read yet gives an empty path and
  // another try, not an exception.
  std::error_code error_;
};

// A temporary home with git reading only the repositories' own
// configuration, a PATH of the test's own bin folder, and a size cache the
// test can seed.
class DiskScanFixture : public testing::Test {
 protected:
  // Runs git in the given folder, records a test failure if it can't run or exits with anything
  // but 0, and returns its output without the newlines at the end. The test continues after a
  // failure and gets whatever output there was. With no output, find_last_not_of gives npos, npos
  // + 1 wraps to 0, and the result is an empty string.
  std::string git(const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-C", folder});
    auto result = ProcessRunner::run(gitPath, arguments, std::nullopt, std::nullopt, 30);
    // Index 2 is the git subcommand, because "-C" and the folder were put in front. Callers must
    // therefore pass at least one argument.
    EXPECT_TRUE(result && result->status == 0) << arguments[2] << ": " << (result ? result->standardError : "");
    return result ? std::string(result->standardOutput.substr(0, result->standardOutput.find_last_not_of("\n") + 1))
                  : "";
  }
  // Adds with -f so that an ignored file can be committed too; the build output test needs this
  // for a tracked file inside node_modules. The "--" keeps a file name from being read as an
  // option.
  void commit(const std::string& folder, const std::string& file, const std::string& text) {
    writeFile(folder + "/" + file, text);
    git(folder, {"add", "-f", "--", file});
    git(folder, {"commit", "-q", "-m", "change " + file});
  }
  // The first commit is part of the setup, not decoration: before it the branch main has no
  // commit, so `git worktree add ... main` would have nothing to check out and the repository no
  // last activity.
  std::string makeRepository(const std::string& path) {
    fs::create_directories(path);
    git(path, {"init", "-q", "-b", "main"});
    commit(path, "README", "hello\n");
    return path;
  }
  // The size cache, with the given folders measured at the given sizes at
  // the start of 2001: a scanner keeping sizes `seededKeptFor` takes them.
  SizeCache& seededSizes(const std::vector<std::pair<std::string, int64_t>>& sizes) {
    // Paths go into the JSON as they are, so they must not contain quotes or backslashes. An empty
    // list writes "{}", a cache that knows no sizes and makes the scanner measure for real.
    std::string json = "{";
    for (const auto& [path, bytes] : sizes) {
      // The comma is left out while the text is still the single opening brace. The signature is
      // computed here, from the folder as it stands now.
      json += (json.size() > 1 ? "," : "") + std::string("\"") + path + "\":{\"signature\":\"" +
              DirectorySize::signature(path) + "\",\"bytes\":" + std::to_string(bytes) + ",\"measured\":0}";
    }
    writeFile(home + "/sizes.json", json + "}");
    // Replaces the cache of an earlier call. References returned before, and scanners built on
    // them, must not be used after a second call.
    sizeCache.emplace(home + "/sizes.json");
    return *sizeCache;
  }

  // Long enough that a size measured in 2001 is still current for any clock used here, including
  // one set a year ahead of today. 200 years also still fit in 64 bits when counted in
  // nanoseconds; 300 years would not.
  static constexpr std::chrono::seconds seededKeptFor =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::years(200));

  // The members below depend on this order: home is taken from homeFolder, both variables are
  // built from home, and findGit runs after the environment is set. Destruction goes the other
  // way, so the folder object is the last of them to go.
  TemporaryHome homeFolder;
  // Resolved once, so that paths built from it match what the kernel reports for a process's
  // working folder or executable.
  std::string home = fs::canonical(homeFolder.path()).string();
  GitTestEnvironment gitEnvironment;
  ScopedVariable shell{"SHELL", home + "/no-shell"};
  // Scripts that a test writes to home/bin are found by name through this PATH. git() isn't
  // affected, as it runs gitPath.
  ScopedVariable pathVariable{"PATH", home + "/bin:relative/bin"};
  std::string gitPath = GitService::findGit().value_or("/usr/bin/git");
  // An optional, so that seededSizes can build a new cache in place from the file it has just
  // written.
  std::optional<SizeCache> sizeCache{std::nullopt};
  // For tests in which nothing may count as running: no records at all, for the current user.
  FakeProcessTable noProcesses{{}, ::getuid()};
};

ToolSpec toolWith(const std::string& id, const std::string& name, std::vector<PathSpec> leftovers) {
  ToolSpec tool;
  tool.id = id;
  tool.name = name;
  tool.leftovers = std::move(leftovers);
  return tool;
}

// The path doubles as the id, which is enough where a test doesn't look at ids.
PathSpec leftover(const std::string& path, PathKind kind, PathScope scope = PathScope::global,
                  std::optional<std::string> sampleFiles = std::nullopt, bool companion = false) {
  PathSpec spec;
  spec.id = path;
  spec.path = path;
  spec.kind = kind;
  spec.scope = scope;
  spec.sampleFiles = std::move(sampleFiles);
  // Set only when asked for. Otherwise the field keeps its default, as in a rule that doesn't
  // mention it.
  if (companion) spec.companionFolder = true;
  return spec;
}

// MARK: the whole scan

TEST_F(DiskScanFixture, ScanReportsItsPhasesAndSortsCachesWithTheirEnvironments) {
  // Two caches whose environments hold old copies of one tool, and a cache
  // that needs a size command.
  auto makeEnvironments = [&](const std::string& cache, const std::string& tool) {
    // Makes two environments of one tool, such as envs/black1 and envs/black2, each reached by a
    // link of the same name in links. Returns the environment folders in the order they were made.
    std::vector<std::string> folders;
    for (int copy = 1; copy <= 2; ++copy) {
      const std::string folder = cache + "/envs/" + tool + std::to_string(copy);
      writeFile(folder + "/lib/site/" + tool + ".dist-info/METADATA", "Name: " + tool + "\n\n");
      fs::create_directories(cache + "/links");
      fs::create_directory_symlink(folder, cache + "/links/" + tool + std::to_string(copy));
      // Copy 1 gets a link one second older than copy 2. That second alone decides which copy is
      // old.
      setModified(cache + "/links/" + tool + std::to_string(copy), dateAt(1'700'000'000 + copy));
      folders.push_back(folder);
    }
    return folders;  // the first is the old copy
  };
  const std::string big = home + "/.cache/big", small = home + "/.cache/small";
  const std::vector<std::string> bigEnvironments = makeEnvironments(big, "black");
  const std::vector<std::string> smallEnvironments = makeEnvironments(small, "ruff");
  fs::create_directories(home + "/.cache/measured");
  // The bytes of old copies are taken off their cache, so nothing is counted twice: big gives
  // 5,000,000 - 1,200,000 = 3,800,000. For small the result would be 1,500,000 - 2,000,000, which
  // is held at 0. This call comes after the folders are made, as their signatures are stored with
  // the sizes.
  SizeCache& sizes = seededSizes(
      {{big, 5'000'000}, {bigEnvironments[0], 1'200'000}, {small, 1'500'000}, {smallEnvironments[0], 2'000'000}});

  RulePack pack;
  auto cache = [](const std::string& id, const std::string& folder) {
    // Both caches share one shape. One folder is given in full and the other with a tilde, so both
    // ways of writing a path pass through the scan.
    PackageCacheSpec spec;
    spec.id = id;
    spec.name = id + " cache";
    spec.paths = {folder};
    spec.trash = true;
    spec.environments = CachedEnvironmentSpec{"links/*", "lib/*", id + " tools", std::nullopt};
    return spec;
  };
  PackageCacheSpec measured;
  measured.id = "measured";
  measured.name = "Measured";
  measured.paths = {"~/.cache/measured"};
  measured.trash = true;
  measured.sizeCommand = std::vector<std::string>{"sizer"};
  measured.sizePattern = "Total: (.*)";
  // The size is read from the text the script prints, with GB as a decimal unit: 3.5 GB becomes
  // 3,500,000,000 bytes.
  writeFile(home + "/bin/sizer", "#!/bin/sh\necho 'Total: 3.5 GB'\n", 0755);
  pack.defaults.packageCaches = {cache("big", big), cache("small", "~/.cache/small"), measured};
  // The small cache's old environment is protected: blocked where it stands.
  pack.defaults.neverTouch = NeverTouchSpec{{"~/.cache/small/envs"}, {}};

  // Far in the past: the duration is still the wall clock's.
  const DiskScanner scanner(pack, sizes, noProcesses,
                            {.home = home, .clock = fixedClock(dateAt(1'000'000'000)), .sizesKeptFor = seededKeptFor});
  std::vector<std::string> phases;
  const auto before = std::chrono::system_clock::now();
  const DiskReport report = scanner.scan([&](const std::string& text) { phases.push_back(text); });
  const std::vector<std::string> expectedPhases = {"Finding projects",
                                                   "Checking worktrees",
                                                   "Measuring node_modules and build output",
                                                   "Looking for old transcripts",
                                                   "Measuring caches",
                                                   "Checking simulators"};
  EXPECT_EQ(phases, expectedPhases);
  // The scanner's clock stands in 2001, so this holds only if the finishing time comes from the
  // real clock.
  EXPECT_GE(report.finishedAt, before);
  EXPECT_GE(report.duration, 0.0);
  // A wide bound that a slow machine still meets. Mixing the fixed clock with the real one would
  // give hundreds of millions of seconds.
  EXPECT_LT(report.duration, 600.0);

  struct Row {
    std::string id;
    int64_t bytes;
    bool selected;
    bool blocked;
  };
  // Selected items come first, then the others, each group from large to small: 2,000,000 before
  // 1,200,000, then 3,500,000,000, 3,800,000 and 0. The comparison is by position, so a change in
  // the sort shows up here.
  const std::vector<Row> expected = {
      // Blocked after the sort: it keeps its place among the selected.
      {"cache:small:environments", 2'000'000, false, true},
      {"cache:big:environments", 1'200'000, true, false},
      {"cache:measured", 3'500'000'000, false, false},
      {"cache:big", 3'800'000, false, false},
      // The environments hold more than the cache; the cache holds the protected folder.
      {"cache:small", 0, false, true},
  };
  // Stops the test on a different count, since the loop and the lines after it read the items by
  // index.
  ASSERT_EQ(report.items.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    SCOPED_TRACE(expected[index].id);
    EXPECT_EQ(report.items[index].id, expected[index].id);
    EXPECT_EQ(report.items[index].bytes, expected[index].bytes);
    EXPECT_EQ(report.items[index].selectedByDefault, expected[index].selected);
    EXPECT_EQ(report.items[index].blockedReason.has_value(), expected[index].blocked);
  }
  // A missing reason becomes "" here, so the check fails both for no reason and for an empty one.
  EXPECT_EQ(report.items[0].blockedReason.value_or("").empty(), false);
  EXPECT_EQ(report.items[1].notes, (std::vector<std::string>{"1 old copy of black. The newest copy of each tool stays.",
                                                             "Moved to the Trash."}));
  // The subtitle names the folder of links, not the envs folder in which the bytes lie.
  EXPECT_EQ(report.items[1].subtitle, "~/.cache/big/links");
  EXPECT_EQ(report.items[2].notes, std::vector<std::string>{"Moved to the Trash."});

  // No commands: no item for a cache measured by one; no caches: the phases still come.
  const DiskScanner withoutCommandsScanner(pack, sizes, noProcesses,
                                           {.home = home,
                                            .measuresWithCommands = false,
                                            .clock = fixedClock(dateAt(1'000'000'000)),
                                            .sizesKeptFor = seededKeptFor});
  const DiskReport withoutCommands = withoutCommandsScanner.scan();
  EXPECT_TRUE(std::none_of(withoutCommands.items.begin(), withoutCommands.items.end(),
                           [](const DiskItem& item) { return item.id == "cache:measured"; }));
  // The five rows above without the one measured by a command.
  EXPECT_EQ(withoutCommands.items.size(), 4u);
  RulePack empty;
  const DiskScanner emptyScanner(empty, sizes, noProcesses, {.home = home});
  phases.clear();
  EXPECT_TRUE(emptyScanner.scan([&](const std::string& text) { phases.push_back(text); }).items.empty());
  EXPECT_EQ(phases, expectedPhases);
}

// The watched folder holds app, a worktree of a repository elsewhere, and app-2, a repository of
// its own whose path starts with the same text. The build output of app must be left out because
// the worktree item covers that folder, while app-2 must stay, so paths have to be compared by
// whole folder names.
TEST_F(DiskScanFixture, ScanLeavesOutOnlyProjectsInsideAWorktree) {
  const std::string repository = makeRepository(home + "/repos/app");
  git(repository, {"worktree", "add", "-q", "-b", "agent", home + "/code/app", "main"});
  const std::string sibling = makeRepository(home + "/code/app-2");
  writeFile(sibling + "/.gitignore", "node_modules\n");
  writeFile(sibling + "/node_modules/a", "x");
  // A worktree shares info/exclude with its repository. Its node_modules is thus ignored without a
  // change in the worktree, which stays clean and so selected.
  writeFile(repository + "/.git/info/exclude", "node_modules\n");
  writeFile(home + "/code/app/node_modules/a", "x");
  git(sibling, {"add", ".gitignore"});
  git(sibling, {"commit", "-q", "-m", "ignore"});
  // Both are over the limit of 1,000,000 bytes, so size can't be the reason that one of them is
  // missing from the report.
  SizeCache& sizes =
      seededSizes({{sibling + "/node_modules", 2'000'000}, {home + "/code/app/node_modules", 3'000'000}});

  RulePack pack;
  pack.tools = {toolWith("claude-code", "Claude Code", {leftover("~/code/app", PathKind::worktrees)})};
  AppSettings settings;
  settings.watchedFolders = {"~/code"};
  ProcessRecord worker;
  worker.pid = 42;
  worker.uid = ::getuid();
  // The folder src isn't created: only the path's text, below the project, makes the project count
  // as in use.
  worker.cwd = sibling + "/src";
  FakeProcessTable table({worker}, ::getuid());
  // A year after the commits just made, so the build output is old enough to be offered under the
  // default age limit.
  const DiskScanner scanner(pack, sizes, table,
                            {.home = home,
                             .settings = settings,
                             .clock = fixedClock(std::chrono::system_clock::now() + std::chrono::hours(24 * 365)),
                             .sizesKeptFor = seededKeptFor});
  const DiskReport report = scanner.scan();
  std::vector<std::string> ids;
  for (const DiskItem& item : report.items) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"worktree:" + home + "/code/app", "build:" + sibling}));
  ASSERT_EQ(report.items.size(), 2u);
  EXPECT_TRUE(report.items[0].selectedByDefault);
  EXPECT_EQ(report.items[1].blockedReason, "In use: a running process is working in this project.");
}

// MARK: worktrees

TEST_F(DiskScanFixture, WorktreeItemsFollowGitsState) {
  const std::string repository = makeRepository(home + "/code/shop");
  const std::string trees = repository + "/.claude/worktrees";
  // Adds a worktree named after its first argument below the tool's folder and returns its path.
  auto add = [&](const std::string& name, std::vector<std::string> how) {
    std::vector<std::string> arguments = {"worktree", "add", "-q"};
    arguments.insert(arguments.end(), how.begin(), how.end());
    // git wants the path before the commit, and the commit is the last entry of `how`. {"-b",
    // "merged", "main"} becomes `worktree add -q -b merged <path> main`. With no options the path
    // simply goes at the end.
    arguments.insert(arguments.end() - (how.empty() ? 0 : 1), trees + "/" + name);
    git(repository, arguments);
    return trees + "/" + name;
  };
  // Each worktree's options, then the commit to check out.
  const std::string merged = add("merged", {"-b", "merged", "main"});
  const std::string secrets = add("secrets", {"-b", "secrets", "main"});
  // Ignored through the exclude file written below, so git calls this worktree clean although
  // removing it would lose the file.
  writeFile(secrets + "/.env", "KEY=1\n");
  const std::string feature = add("feature", {"-b", "feature/login", "main"});
  // One commit that main doesn't have. It is what keeps this worktree from counting as merged.
  commit(feature, "login.txt", "login\n");
  const std::string oneChange = add("one-change", {"-b", "one", "main"});
  writeFile(oneChange + "/README", "changed\n");
  const std::string threeChanges = add("three-changes", {"-b", "three", "main"});
  // README is tracked while a and b are new files. Each counts as one change, which makes three.
  for (const char* file : {"/README", "/a", "/b"}) writeFile(threeChanges + file, "changed\n");
  const std::string detached = add("detached", {"--detach", "feature/login"});
  const std::string mergedDetached = add("merged-detached", {"--detach", "main"});
  // A .git file that points to a repository that doesn't exist. Its name, gone, also differs from
  // shop, so the expected title shows that it comes from the worktree's own path.
  const std::string broken = trees + "/broken";
  writeFile(broken + "/.git", "gitdir: " + home + "/gone/.git/worktrees/broken\n");
  // Put back from the Trash by another tool after its record was pruned.
  const std::string unlisted = add("unlisted", {"--detach", "main"});
  // Only the repository's record of the worktree goes. The folder and its .git file stay, and
  // unlike for the broken one, the repository still exists.
  fs::remove_all(repository + "/.git/worktrees/unlisted");
  writeFile(repository + "/.git/info/exclude", ".env\n");

  RulePack pack;
  // Both patterns match the same folders, so each worktree is found twice and has to be merged
  // into one candidate.
  pack.tools = {toolWith("claude-code", "Claude Code",
                         {leftover("{project}/.claude/worktrees/*", PathKind::worktrees, PathScope::project)}),
                toolWith("other", "Other", {leftover("~/code/*/.claude/worktrees/*", PathKind::worktrees)})};
  pack.defaults.neverTouch = NeverTouchSpec{{}, {".env"}};
  SizeCache sizes(std::nullopt);
  auto scannerAt = [&](Date now) {
    return DiskScanner(pack, sizes, noProcesses, {.home = home, .clock = fixedClock(now)});
  };
  const DiskScanner scanner(pack, sizes, noProcesses, {.home = home});
  const GitService probe;
  // The cases count their ages from this date. It comes from the worktree that has a commit of its
  // own, since the outcome for that one depends on age.
  const Date lastCommit = *probe.status(feature).lastActivity;

  const std::vector<DiskScanner::WorktreeCandidate> candidates = scanner.worktreeCandidates({repository});
  // The seven worktrees git still lists, the broken folder and the unlisted one. Candidates come
  // from folders on disk, so the last two are included.
  ASSERT_EQ(candidates.size(), 9u);  // each once, for the first tool
  for (const auto& candidate : candidates) EXPECT_EQ(candidate.toolID, "claude-code") << candidate.path;

  struct Case {
    const char* name;
    std::string path;
    Date now;
    DiskItem::Safety safety;
    bool selected;
    std::vector<std::string> notes;
    int removal;  // the index of the Removal alternative
  };
  const Date young = lastCommit + std::chrono::hours(24 * 10);
  // The five minutes past the twentieth day leave room above the boundary, and rounding down still
  // gives the "20 days" of the note. The same clean, unmerged worktree needs a review at 10 days
  // and is selected at this age.
  const Date old = lastCommit + std::chrono::hours(24 * 20) + 5min;
  using S = DiskItem::Safety;
  // Positions of the alternatives inside Removal's variant. Reordering them there means changing
  // these numbers too.
  const int trash = 0, gitWorktree = 1, trashWorktree = 2;
  const Case cases[] = {
      {"merged",
       merged,
       young,
       S::safe,
       true,
       {"Claude Code worktree on merged", "Clean and already merged."},
       gitWorktree},
      {"old and clean",
       feature,
       old,
       S::safe,
       true,
       {"Claude Code worktree on feature/login", "Clean and untouched for 20 days. Its branch feature/login is kept."},
       gitWorktree},
      {"young",
       feature,
       young,
       S::review,
       false,
       {"Claude Code worktree on feature/login",
        "Clean, with commits on feature/login that aren't merged yet. The branch is kept if you remove it."},
       gitWorktree},
      {"one change",
       oneChange,
       young,
       S::risky,
       false,
       {"Claude Code worktree on one", "1 uncommitted change. It goes to the Trash so they can be recovered."},
       trashWorktree},
      {"three changes",
       threeChanges,
       young,
       S::risky,
       false,
       {"Claude Code worktree on three", "3 uncommitted changes. It goes to the Trash so they can be recovered."},
       trashWorktree},
      {"detached",
       detached,
       young,
       S::risky,
       false,
       {"Claude Code worktree, detached",
        "Commits on no branch. After removal they're only recoverable from git's reflog."},
       trashWorktree},
      {"merged and detached",
       mergedDetached,
       young,
       S::safe,
       true,
       {"Claude Code worktree, detached", "Clean and already merged."},
       gitWorktree},
      {"broken",
       broken,
       young,
       S::review,
       false,
       {"Claude Code worktree, detached", "Its repository is gone, so git can't remove it. It goes to the Trash."},
       trash},
      {"unlisted by its repository",
       unlisted,
       young,
       S::review,
       false,
       {"Claude Code worktree, detached",
        "git no longer lists it as a worktree of shop, so git can't remove it. It goes to the Trash."},
       trash},
      {"ignored secret",
       secrets,
       young,
       S::safe,
       true,
       {"Claude Code worktree on secrets", "Clean and already merged.",
        "Has `.env`, which removing it with git would delete for good. It goes to the Trash instead."},
       trashWorktree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty set of working folders, so none of these cases can be blocked as in use.
    const DiskItem item = scannerAt(c.now).worktreeItem({c.path, "claude-code"}, {});
    EXPECT_EQ(item.id, "worktree:" + c.path);
    EXPECT_EQ(item.safety, c.safety);
    EXPECT_EQ(item.selectedByDefault, c.selected);
    EXPECT_EQ(item.notes, c.notes);
    EXPECT_EQ(item.removal.kind.index(), static_cast<std::size_t>(c.removal));
    EXPECT_EQ(item.title, "shop / " + fs::path(c.path).filename().string());
    EXPECT_EQ(item.subtitle, "~/code/shop/.claude/worktrees/" + fs::path(c.path).filename().string());
  }

  // In use: blocked and not selected, notes unchanged.
  const DiskScanner youngScanner = scannerAt(young);
  const DiskItem inUse = youngScanner.worktreeItem({merged, "claude-code"}, {merged + "/src"});
  EXPECT_EQ(inUse.blockedReason, "In use: a running process is working in this folder.");
  EXPECT_FALSE(inUse.selectedByDefault);
  EXPECT_EQ(inUse.notes.size(), 2u);
  // A folder beside the worktree whose name merely begins with the same text doesn't block it.
  EXPECT_FALSE(youngScanner.worktreeItem({merged, "claude-code"}, {merged + "-2"}).blockedReason);
  // A tool id that the rule pack doesn't know stands in the note as it is, in place of a display
  // name.
  EXPECT_EQ(youngScanner.worktreeItem({merged, "unknown-tool"}, {}).notes.front(), "unknown-tool worktree on merged");

  // A repository git can't read (an extension it doesn't know): its changes
  // are unknown, so the worktree goes to the Trash, where they can be had back.
  git(repository, {"config", "core.repositoryformatversion", "1"});
  // git refuses a repository of format version 1 with an extension it doesn't know. This has to
  // stay after all other git work in this test, because later commands in the repository would
  // fail as well.
  git(repository, {"config", "extensions.somethingNew", "true"});
  const DiskItem unknown = youngScanner.worktreeItem({merged, "claude-code"}, {});
  EXPECT_EQ(unknown.safety, DiskItem::Safety::risky);
  EXPECT_FALSE(unknown.selectedByDefault);
  EXPECT_EQ(unknown.removal, Removal::trashWorktree(merged, repository));

  // The name is that of the folder holding the tool's dot folder. Where the dot folder lies
  // directly below the root there is no such folder, and a path without a worktrees folder gives
  // no name either.
  EXPECT_EQ(DiskScanner::repoNameFromPath("/Users/me/code/shop/.claude/worktrees/fix-login"), "shop");
  EXPECT_EQ(DiskScanner::repoNameFromPath("/.cursor/worktrees/x"), std::nullopt);
  EXPECT_EQ(DiskScanner::repoNameFromPath("/a/b/c"), std::nullopt);
}

// MARK: build output

TEST_F(DiskScanFixture, BuildOutputOfProjectsLeftAlone) {
  const std::string project = makeRepository(home + "/code/mono");
  writeFile(project + "/.gitignore", "node_modules\ndist\n");
  git(project, {"add", ".gitignore"});
  git(project, {"commit", "-q", "-m", "ignore"});
  // Files in ignored folders at several depths. The node_modules below apps/.cache is expected to
  // be passed over: it is missing from `found`.
  for (const char* folder : {"/node_modules/a", "/apps/web/node_modules/a", "/packages/ui/node_modules/a",
                             "/packages/ui/dist/a", "/apps/.cache/node_modules/a"}) {
    writeFile(project + folder, "x");
  }
  // A tracked node_modules and a linked one are left out.
  commit(project, "packages/tracked/node_modules/kept.js", "x");
  fs::create_directories(project + "/apps/linked");
  fs::create_directory_symlink(project + "/node_modules", project + "/apps/linked/node_modules");

  RulePack pack;
  // Only dist is listed; node_modules is looked for without being named in the rules.
  pack.defaults.buildOutputFolders = {"dist"};
  // The order counts, because this list is compared as a whole with the item's removal: by folder
  // within the project, with node_modules before dist in the same one.
  const std::vector<std::string> found = {project + "/node_modules", project + "/apps/web/node_modules",
                                          project + "/packages/ui/node_modules", project + "/packages/ui/dist"};
  AppSettings settings;
  settings.buildOutputAgeDays = 30;
  // Read after the last commit, since a later commit would move the date from which the ages below
  // are counted.
  const Date lastActivity = *GitService().lastActivity(project);
  struct Case {
    const char* name;
    int64_t lastFolderBytes;
    Date now;
    bool item;
  };
  // The age limit is inclusive and the size limit is not. Exactly 30 days old is enough, one
  // second less isn't; a total of exactly 1,000,000 bytes gives no item, one byte more does.
  const Case cases[] = {
      {"exactly the age limit", 1, lastActivity + std::chrono::hours(24 * 30), true},
      {"a second younger", 1, lastActivity + std::chrono::hours(24 * 30) - 1s, false},
      {"exactly 1,000,000 bytes", 0, lastActivity + std::chrono::hours(24 * 45), false},
      {"1,000,001 bytes", 1, lastActivity + std::chrono::hours(24 * 45), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The four sizes add up to 400,000 + 300,000 + 200,000 + 100,000 = 1,000,000, and
    // lastFolderBytes decides which side of the limit the total falls on. No single folder passes
    // it, so the limit must be applied to the sum.
    SizeCache& sizes = seededSizes(
        {{found[0], 400'000}, {found[1], 300'000}, {found[2], 200'000}, {found[3], 100'000 + c.lastFolderBytes}});
    const DiskScanner scanner(
        pack, sizes, noProcesses,
        {.home = home, .settings = settings, .clock = fixedClock(c.now), .sizesKeptFor = seededKeptFor});
    const std::optional<DiskItem> item = scanner.buildOutputItem(project, {});
    ASSERT_EQ(item.has_value(), c.item);
    // The assertion above has already compared presence with the case; cases without an item have
    // nothing more to check.
    if (!item) continue;
    EXPECT_EQ(item->id, "build:" + project);
    EXPECT_EQ(item->title, "mono");
    EXPECT_EQ(item->bytes, 1'000'001);
    EXPECT_EQ(item->removal, Removal::trash(found));
    EXPECT_TRUE(item->selectedByDefault);
    const std::string days = c.now == lastActivity + std::chrono::hours(24 * 30) ? "30" : "45";
    EXPECT_EQ(item->notes,
              std::vector<std::string>{"dist, node_modules in 4 folders. Untouched for " + days + " days."});
  }

  // In use through a linked folder: the process table gives the real path.
  fs::create_directory_symlink(home + "/code", home + "/linked-code");
  // With no seeded sizes the folders are measured on disk, which is why a file of more than a
  // million bytes is written next.
  SizeCache& sizes = seededSizes({});
  const DiskScanner scanner(
      pack, sizes, noProcesses,
      {.home = home, .settings = settings, .clock = fixedClock(lastActivity + std::chrono::hours(24 * 45))});
  writeFile(project + "/node_modules/big", std::string(1'100'000, 'x'));
  // The project's path runs through the link while the process's folder is the real one. Compared
  // as text they have nothing in common below home, so the link has to be resolved first.
  const std::optional<DiskItem> linked = scanner.buildOutputItem(home + "/linked-code/mono", {project + "/apps/web"});
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->blockedReason, "In use: a running process is working in this project.");
  EXPECT_FALSE(linked->selectedByDefault);
}

// Compares text by whole folder names and doesn't touch the disk. /srv counts because /srv/app/src
// lies below it, while /srv/ap doesn't although the text begins the same. A process working above
// a folder, as /srv/app/src is above /srv/app/src/deeper, doesn't make it in use. The root already
// ends in a slash, so it is a case of its own.
TEST(DiskScanner, AFolderIsInUseWhenAProcessWorksAtOrBelowIt) {
  struct Case {
    const char* folder;
    bool inUse;
  };
  const std::set<std::string> working = {"/home", "/srv/app/src"};
  const Case cases[] = {
      {"/", true},
      {"/home", true},
      {"/srv", true},
      {"/srv/app", true},
      {"/srv/app/src", true},
      {"/hom", false},
      {"/srv/ap", false},
      {"/srv/app/src/deeper", false},
      {"/tmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(DiskScanner::isInUse(c.folder, working), c.inUse);
  }
}

// Uses the real process table and a real child, so it also covers how working folders are read
// from the system. The child works below real/app, and the project is asked about as code/app.
TEST_F(DiskScanFixture, AProjectOpenedThroughALinkedFolderIsInUseWhileAChildWorksInIt) {
  fs::create_directories(home + "/real/app/src");
  fs::create_directory_symlink(home + "/real", home + "/code");
  fs::copy_file("/bin/sleep", home + "/bin-sleeper", fs::copy_options::overwrite_existing);
  // The child's folder is given by its real path, the same form in which the process table reports
  // it.
  SleepingProgram child(home + "/bin-sleeper", home + "/real/app/src");
  ASSERT_GT(child.pid(), 0);
  LinuxProcessTable table;
  const std::set<std::string> working = table.workingFolders();
  ASSERT_TRUE(working.contains(home + "/real/app/src"));
  EXPECT_FALSE(DiskScanner::isInUse(home + "/code/app", working));  // as text it isn't
  EXPECT_TRUE(DiskScanner::isInUseResolving(home + "/code/app", working));
  // Resolving links must not loosen the match: ap is only the beginning of app.
  EXPECT_FALSE(DiskScanner::isInUseResolving(home + "/code/ap", working));
  // This check looks at command lines, not working folders. The child's own command line names
  // only the copied program and 60, nothing below code.
  EXPECT_TRUE(isPathInUse(home + "/code", table.commandLines()) == false);
  // An argument that names something below the folder is enough. Neither path exists on disk, so
  // the text alone decides.
  EXPECT_TRUE(isPathInUse(home + "/linked", {{home + "/linked/x"}}));
}

// MARK: old transcripts

TEST_F(DiskScanFixture, OldTranscriptsByFolder) {
  const Date now = dateAt(1'800'000'000);
  // 90 days is the scanner's default here, as no settings are passed; the notes expected below
  // repeat the number.
  const Date cutOff = now - std::chrono::hours(24 * 90);
  const std::string projects = home + "/.claude/projects";
  std::string encoded = home;
  // Builds the folder name for a project as the transcripts use it: each character that isn't a
  // letter or digit becomes a dash, so /tmp/x turns into -tmp-x.
  for (char& c : encoded) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  const std::string folder = projects + "/" + encoded + "-code-shop";
  writeFile(folder + "/old.jsonl", std::string(100, 'x'));
  // Sparse: 64 MiB long, a few blocks on disk.
  ASSERT_EQ(::truncate((folder + "/old.jsonl").c_str(), 64 << 20), 0);
  // A folder with the session file's name minus its extension. It belongs to old.jsonl and has to
  // go to the Trash with it, although its own date is new.
  writeFile(folder + "/old/tool-results/a.txt", "x");
  writeFile(folder + "/edge.jsonl", "x");
  writeFile(folder + "/new.jsonl", "x");
  // Three dates around the limit: a second before it counts as old, exactly on it doesn't, and
  // neither does a second after. So only one of the three sessions is offered.
  setModified(folder + "/old.jsonl", cutOff - 1s);
  setModified(folder + "/edge.jsonl", cutOff);
  setModified(folder + "/new.jsonl", cutOff + 1s);
  // The encoded home with nothing after it, which is labelled "home folder".
  const std::string homeProjects = projects + "/" + encoded;
  writeFile(homeProjects + "/a.jsonl", "x");
  setModified(homeProjects + "/a.jsonl", cutOff - 10s);
  writeFile(home + "/.tool/log/mcp_servers/1.log", "x");
  writeFile(home + "/.tool/log/mcp_servers/2.log", "x");
  setModified(home + "/.tool/log/mcp_servers/1.log", cutOff - 1s);
  setModified(home + "/.tool/log/mcp_servers/2.log", cutOff - 1s);

  RulePack pack;
  pack.tools = {toolWith("claude-code", "Claude Code",
                         {leftover("~/.claude/projects/*", PathKind::transcripts, PathScope::global, "*.jsonl", true),
                          leftover("~/.claude/unused", PathKind::transcripts)}),
                toolWith("tool", "Tool", {leftover("~/.tool/log/*", PathKind::logs, PathScope::global, "*.log")})};
  SizeCache sizes(std::nullopt);
  const DiskScanner scanner(pack, sizes, noProcesses, {.home = home, .clock = fixedClock(now)});
  const std::vector<DiskItem> items = scanner.transcriptItems();
  // Two transcript folders and one log folder. The rule for ~/.claude/unused matches nothing and
  // adds no item.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "Claude Code: home folder");
  EXPECT_EQ(items[1].title, "Claude Code: code-shop");
  EXPECT_EQ(items[1].notes, std::vector<std::string>{"1 session older than 90 days."});
  // Each old session is followed by its companion folder. The sessions edge and new must not
  // appear, since this list is what gets removed.
  EXPECT_EQ(items[1].removal, Removal::trash({folder + "/old.jsonl", folder + "/old"}));
  EXPECT_EQ(items[1].bytes, DirectorySize::size(folder + "/old.jsonl") + DirectorySize::size(folder + "/old"));
  EXPECT_LT(items[1].bytes, 1 << 20) << "the space on disk, not the length";
  EXPECT_EQ(items[1].lastUsed, cutOff - 1s);
  EXPECT_EQ(items[1].safety, DiskItem::Safety::review);
  EXPECT_FALSE(items[1].selectedByDefault);
  EXPECT_EQ(items[2].title, "Tool: mcp servers");
  EXPECT_EQ(items[2].notes, std::vector<std::string>{"2 log files older than 90 days."});
  EXPECT_EQ(items[2].toolID, "tool");

  struct Label {
    std::string folder;
    PathKind kind;
    std::string label;
  };
  // The slash at the end of home must not become a dash of its own, or the prefix -home-me- would
  // no longer fit a folder named -home-me.
  const DiskScanner usersMe(pack, sizes, noProcesses, {.home = "/home/me/"});
  // A prefix that stands for home is cut off. Other names lose only their outer dashes, so
  // -other-place- becomes other-place. For the other kinds underscores turn into spaces, and a
  // folder called just log is labelled "logs".
  const Label labels[] = {{"/x/-home-me-code-shop", PathKind::transcripts, "code-shop"},
                          {"/x/-home-me", PathKind::transcripts, "home folder"},
                          {"/x/-other-place-", PathKind::transcripts, "other-place"},
                          {"/x/log", PathKind::logs, "logs"},
                          {"/x/mcp_servers", PathKind::sessions, "mcp servers"}};
  for (const Label& l : labels) {
    SCOPED_TRACE(l.folder);
    EXPECT_EQ(usersMe.transcriptFolderLabel(l.folder, leftover("x", l.kind)), l.label);
  }
  // A home beyond ASCII is encoded by characters, in the tool's Unicode or ASCII form.
  const DiskScanner usersJose(pack, sizes, noProcesses, {.home = "/home/jos\u00e9/"});
  // The last letter of this home is two bytes in UTF-8 but one character. Replaced byte by byte it
  // would give two dashes, and the prefix would no longer match -home-jos-shop.
  for (const Label& l : {Label{"/x/-home-jos\u00e9-shop", PathKind::transcripts, "shop"},
                         Label{"/x/-home-jos-shop", PathKind::transcripts, "shop"},
                         Label{"/x/-home-jos\u00e9", PathKind::transcripts, "home folder"}}) {
    SCOPED_TRACE(l.folder);
    EXPECT_EQ(usersJose.transcriptFolderLabel(l.folder, leftover("x", l.kind)), l.label);
  }
}

// A folder of transcripts is named after the project its sessions record,
// read from their start only; a folder that records none, or several, keeps
// the folder's own name.
TEST_F(DiskScanFixture, TranscriptGroupsAreNamedAfterTheProjectTheirSessionsRecord) {
  const Date now = dateAt(1'800'000'000);
  const Date old = now - std::chrono::hours(24 * 100);
  const std::string projects = home + "/.claude/projects";
  // A line without a cwd, as a session may begin with. Reading has to go on past it to the next
  // line.
  const std::string summary = "{\"type\":\"summary\",\"summary\":\"Landing page\"}\n";
  auto line = [](const std::string& cwd) {
    return "{\"type\":\"user\",\"cwd\":\"" + cwd + "\"}\n";
  };
  struct Case {
    std::string name;
    std::vector<std::string> sessions;  // the contents of each file
    std::string title;
  };
  // Where no single absolute folder can be read, the title falls back to the folder's name without
  // the encoded home, code-landing-page. That covers no record, two sessions that disagree, a
  // relative path, and a record behind 70,000 spaces, beyond the part that is read. In the last
  // case a character that reverses the direction of text is replaced, so a title can't display in
  // a misleading order.
  const Case cases[] = {
      {"recorded after a summary line",
       {summary + line(home + "/code/landing-page"), line(home + "/code/landing-page")},
       "Claude Code: ~/code/landing-page"},
      {"slashes written as JSON may", {line("\\/srv\\/www\\/site")}, "Claude Code: /srv/www/site"},
      {"the home folder", {line(home)}, "Claude Code: home folder"},
      {"none recorded", {summary}, "Claude Code: code-landing-page"},
      {"two projects", {line(home + "/code/a"), line(home + "/code/b")}, "Claude Code: code-landing-page"},
      {"a relative folder", {line("code/landing-page")}, "Claude Code: code-landing-page"},
      {"past the part that is read",
       {std::string(70'000, ' ') + line(home + "/code/far")},
       "Claude Code: code-landing-page"},
      {"machine text made plain", {line(home + "/code/\u202Egnp.exe")}, "Claude Code: ~/code/\uFFFDgnp.exe"},
  };
  PathSpec spec = leftover("~/.claude/projects/*", PathKind::transcripts, PathScope::global, "*.jsonl", true);
  // The group takes everything up to the next quote, so it still contains JSON escapes. A match of
  // \/srv\/www has to be unescaped before it is a path.
  spec.cwdPattern = R"re("cwd"\s*:\s*"([^"]+)")re";
  RulePack pack;
  pack.tools = {toolWith("claude-code", "Claude Code", {spec})};
  SizeCache sizes(std::nullopt);
  const DiskScanner scanner(pack, sizes, noProcesses, {.home = home, .clock = fixedClock(now)});
  std::string encoded = home;
  for (char& c : encoded) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  const std::string folder = projects + "/" + encoded + "-code-landing-page";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Session files of the case before would otherwise be read along with this one's and count as
    // a second project.
    fs::remove_all(projects);
    for (std::size_t index = 0; index < c.sessions.size(); ++index) {
      const std::string file = folder + "/" + std::to_string(index) + ".jsonl";
      writeFile(file, c.sessions[index]);
      // Each file is a minute older than the one before, so no two sessions of a case share a
      // date. All stay past the 90 days.
      setModified(file, old - std::chrono::minutes(index));
    }
    const std::vector<DiskItem> items = scanner.transcriptItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, c.title);
    EXPECT_EQ(items[0].subtitle, abbreviatePath(folder, home));
  }
}

// MARK: environments

TEST(CachedEnvironmentsTests, ToolsComeFromTheMetadataNoOtherPackageRequires) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> metadata;  // dist-info name, METADATA text
    std::vector<std::string> tools;
  };
  // A tool is a package that no other package in the folder requires. Headers end at the first
  // blank line, so a Name after it is ignored. Requirements are cut down to the name, dropping
  // versions, extras and markers, and names match regardless of case and of dots, dashes or
  // underscores: Foo_Bar requires foo.bar, and baz[x] (>1) requires Baz. An entry that isn't a
  // dist-info folder, such as n.txt, is skipped.
  const Case cases[] = {
      {"one requires the other",
       {{"black-24.dist-info", "Metadata-Version: 2.1\nName: black\nRequires-Dist: click>=8\n\nbody\n"},
        {"click-8.dist-info", "Name: Click\n"}},
       {"black"}},
      {"a name after the header section",
       {{"a.dist-info", "Metadata-Version: 2.1\n\nName: late\n"}, {"b.dist-info", "Name:  ruff \t\n"}},
       {"ruff"}},
      {"requirements written every way",
       {{"t.dist-info", "Name: tool\nRequires-Dist: Foo_Bar ; extra\nRequires-Dist: baz[x] (>1)\n"},
        {"f.dist-info", "Name: foo.bar\n"},
        {"z.dist-info", "Name: Baz\n"},
        {"n.txt", "Name: ignored\n"}},
       {"tool"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, so packages of one can't be taken as requirements of another.
    const std::string packages = folder / c.name;
    for (const auto& [entry, text] : c.metadata) writeFile(packages + "/" + entry + "/METADATA", text);
    EXPECT_EQ(CachedEnvironments::readTools(packages), c.tools);
  }
}

TEST(CachedEnvironmentsTests, OldCopiesAndTheirSummary) {
  auto environment = [](const std::string& folder, std::vector<std::string> tools, int64_t created) {
    return CachedEnvironment{folder + "-link", folder, std::move(tools), dateAt(created)};
  };
  // Black and black are one tool, so b3 is the newest copy and b2 and b1 are old, listed newest
  // first. The two environments without a known tool are never old copies of each other, and ruff
  // has a single copy, which stays.
  const std::vector<CachedEnvironment> environments = {
      environment("/c/b1", {"black"}, 1), environment("/c/b3", {"Black"}, 3), environment("/c/b2", {"black"}, 2),
      environment("/c/u1", {}, 1),        environment("/c/u2", {}, 2),        environment("/c/r1", {"ruff"}, 1)};
  const std::vector<CachedEnvironment> old =
      CachedEnvironments::oldCopies(environments, [](const CachedEnvironment&) { return false; });
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].folder, "/c/b2");
  EXPECT_EQ(old[1].folder, "/c/b1");
  int inUse = 0;
  // A copy in use is left out of the result and counted through the pointer, which may be omitted,
  // as in the call above.
  const std::vector<CachedEnvironment> withOneInUse = CachedEnvironments::oldCopies(
      environments, [](const CachedEnvironment& e) { return e.folder == "/c/b1"; }, &inUse);
  ASSERT_EQ(withOneInUse.size(), 1u);
  EXPECT_EQ(withOneInUse[0].folder, "/c/b2");
  EXPECT_EQ(inUse, 1);
  // The key that groups environments: names in lower case, each run of dots, dashes or underscores
  // as one dash, then sorted and joined by commas. The order in which tools were read therefore
  // makes no difference.
  EXPECT_EQ(CachedEnvironments::toolKey(environment("/x", {"Foo_Bar", "a..b"}, 0)), "a-b,foo-bar");

  // Builds a list with the given number of copies of each tool. An empty name stands for an
  // environment whose tools are unknown.
  auto copies = [&](std::vector<std::pair<std::string, int>> counts) {
    std::vector<CachedEnvironment> list;
    for (const auto& [name, count] : counts) {
      for (int index = 0; index < count; ++index) {
        list.push_back(environment("/e", name.empty() ? std::vector<std::string>{} : std::vector{name}, 0));
      }
    }
    return CachedEnvironments::summary(list);
  };
  EXPECT_EQ(copies({}), "No old copies");
  EXPECT_EQ(copies({{"black", 1}}), "1 old copy of black");
  // The tool with the most copies comes first, whatever the order of the input.
  EXPECT_EQ(copies({{"ruff", 2}, {"black", 3}}), "3 old copies of black and 2 of ruff");
  EXPECT_EQ(copies({{"black", 3}, {"ruff", 2}, {"", 1}}),
            "3 old copies of black, 2 of ruff, and 1 copy of another tool");
  // At most two tools are named, and equal counts are ordered by name, so a comes before ruff. The
  // rest is added up: 2 of ruff and 2 of b make 4 copies of other tools.
  EXPECT_EQ(copies({{"black", 3}, {"ruff", 2}, {"a", 2}, {"b", 2}}),
            "3 old copies of black, 2 of a, and 4 copies of other tools");
}

TEST_F(DiskScanFixture, EnvironmentsAreOnlyFoldersInsideTheCache) {
  const std::string cache = home + "/.cache/uv";
  // Makes an environment holding black at the target and a link to it dated `created`.
  auto make = [&](const std::string& link, const std::string& target, int64_t created) {
    writeFile(target + "/lib/black.dist-info/METADATA", "Name: black\n");
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory_symlink(target, link);
    setModified(link, dateAt(created));
  };
  make(cache + "/tools/a", cache + "/envs/a", 10);
  make(cache + "/tools/b", "../envs/b", 20);  // relative, resolved against the link's folder
  // Seen from tools, where the link lies, ../envs/b is envs/b inside the cache. The metadata must
  // be there for the tool to be read through the link.
  fs::create_directories(cache + "/envs/b/lib/black.dist-info");
  writeFile(cache + "/envs/b/lib/black.dist-info/METADATA", "Name: black\n");
  make(cache + "/tools/c", home + "/projects/c", 5);  // outside the cache: never ours
  // Begins with the cache's path as text but leads out of it: the three steps up from envs end at
  // home, so the target is home/projects/d. A comparison of prefixes alone would accept it.
  make(cache + "/tools/d", cache + "/envs/../../../projects/d", 4);
  writeFile(cache + "/tools/file", "x");
  fs::create_directory_symlink(cache + "/missing", cache + "/tools/dangling");
  fs::create_directories(cache + "/tools/plain");

  RulePack pack;
  SizeCache sizes(std::nullopt);
  const DiskScanner scanner(pack, sizes, noProcesses, {.home = home});
  const CachedEnvironmentSpec spec{"tools/*", "lib", "Old tool copies", "Made again when needed."};
  const std::vector<CachedEnvironment> found = CachedEnvironments::find(cache, spec, scanner.folderGlob());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].link, cache + "/tools/a");
  // The folder keeps the link's text joined to the link's own folder, with the two dots still in
  // it. Sizes are looked up by this spelling, so the seed further down has to use it as well.
  EXPECT_EQ(found[1].folder, cache + "/tools/../envs/b");
  EXPECT_EQ(found[1].tools, std::vector<std::string>{"black"});
  // The date is that of the link, set to 20, not that of the environment's folder, which was made
  // just now.
  EXPECT_EQ(found[1].created, dateAt(20));

  // The old copy in use is kept and counted; a big old copy gives the item.
  writeFile(cache + "/tools/e-target-placeholder", "");
  // Newer than a and b, so both of those become old copies and e is the one that stays.
  make(cache + "/tools/e", cache + "/envs/e", 30);
  PackageCacheSpec uv;
  uv.id = "uv";
  uv.name = "uv";
  // The first folder doesn't exist, and the item has to come from the second.
  uv.paths = {"~/.cache/missing", "~/.cache/uv"};
  uv.environments = spec;
  SizeCache& seeded = seededSizes({{cache + "/envs/a", 2'000'000}, {cache + "/tools/../envs/b", 3'000'000}});
  const DiskScanner sized(pack, seeded, noProcesses, {.home = home, .sizesKeptFor = seededKeptFor});
  // The command line names a program inside envs/a, which puts that copy in use. Only b is left to
  // remove, hence 3,000,000 bytes and not 5,000,000.
  const std::optional<DiskItem> item = sized.environmentItem(uv, {{"/usr/bin/python3", cache + "/envs/a/bin/black"}});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "cache:uv:environments");
  EXPECT_EQ(item->bytes, 3'000'000);
  EXPECT_EQ(item->notes, (std::vector<std::string>{
                             "1 old copy of black. The newest copy of each tool stays.", "Made again when needed.",
                             "Leaves alone 1 that running tools are using.", "Moved to the Trash."}));
  EXPECT_EQ(item->subtitle, "~/.cache/uv/tools");
  EXPECT_EQ(item->category, DiskCategory::packageCaches);
  EXPECT_TRUE(item->selectedByDefault);
}

// MARK: package caches

TEST_F(DiskScanFixture, PackageCachesByFolderAndByCommand) {
  writeFile(home + "/bin/npm", "#!/bin/sh\nexit 0\n", 0755);
  // Prints a valid size and then fails, so only the exit status can make the scanner reject it.
  writeFile(home + "/bin/failing-sizer", "#!/bin/sh\necho 'Total: 3.5 GB'\nexit 1\n", 0755);
  writeFile(home + "/bin/sizer", "#!/bin/sh\necho 'header'\necho 'Total: 3.5 GB'\n", 0755);
  writeFile(home + "/bin/not-executable", "#!/bin/sh\necho 'Total: 3.5 GB'\n", 0644);
  fs::create_directories(home + "/.npm/_cacache");
  fs::create_directories(home + "/.cache/pip");
  // One byte over the limit and exactly on it: the first gives an item, the second none.
  SizeCache& sizes = seededSizes({{home + "/.npm/_cacache", 1'000'001}, {home + "/.cache/pip", 1'000'000}});
  RulePack pack;
  // The scanner receives only a pointer to this, so it is declared first and outlives the scanner.
  SystemFacts facts(home);
  const DiskScanner scanner(pack, sizes, noProcesses, {.home = home, .sizesKeptFor = seededKeptFor}, &facts);

  // Leaves the optional fields unset; each check below fills in just those it is about.
  auto cache = [](std::vector<std::string> paths, std::vector<std::string> command) {
    PackageCacheSpec spec;
    spec.id = "c";
    spec.name = "The cache";
    spec.paths = std::move(paths);
    spec.command = std::move(command);
    return spec;
  };
  // The command is found as the script in home/bin. The item shows the rule's note first and then
  // the command it would run.
  PackageCacheSpec npm = cache({"~/.npm/_cacache"}, {"npm", "cache", "clean", "--force"});
  npm.note = "npm fills it again.";
  npm.category = "models";
  npm.risky = true;
  std::optional<DiskItem> item = scanner.packageCacheItem(npm);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->notes, (std::vector<std::string>{"npm fills it again.", "Runs `npm cache clean --force`."}));
  EXPECT_EQ(item->removal, Removal::command({"npm", "cache", "clean", "--force"}));
  EXPECT_EQ(item->subtitle, "~/.npm/_cacache");
  EXPECT_EQ(item->category, DiskCategory::models);
  EXPECT_EQ(item->safety, DiskItem::Safety::risky);
  EXPECT_FALSE(item->blockedReason);

  struct Missing {
    std::vector<std::string> command;
    std::string reason;
  };
  // A clean command has to be a plain name found through PATH. A path is turned down even where
  // the file exists, as home/bin/npm does. With no command at all, the reason names the cache
  // instead.
  const Missing missing[] = {
      {{"no-such-npm", "cache", "clean"}, "no-such-npm isn't installed, so its own clean command can't run."},
      {{home + "/bin/npm"}, home + "/bin/npm isn't installed, so its own clean command can't run."},
      {{"./npm"}, "./npm isn't installed, so its own clean command can't run."},
      {{}, "The cache isn't installed, so its own clean command can't run."},
  };
  for (const Missing& m : missing) {
    SCOPED_TRACE(m.reason);
    // Starts from the npm rule, whose folder is large enough, so the item still appears and is
    // blocked rather than left out.
    PackageCacheSpec spec = npm;
    spec.command = m.command;
    // A category the scanner doesn't know falls back to package caches, and an unset risky flag
    // gives the level review.
    spec.category = "unknown";
    spec.risky.reset();
    item = scanner.packageCacheItem(spec);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->blockedReason, m.reason);
    EXPECT_EQ(item->category, DiskCategory::packageCaches);
    EXPECT_EQ(item->safety, DiskItem::Safety::review);
  }

  PackageCacheSpec pip = cache({"~/.cache/pip"}, {});
  pip.trash = true;
  EXPECT_FALSE(scanner.packageCacheItem(pip));  // exactly 1,000,000 bytes
  PackageCacheSpec trashed = cache({"~/.npm/_cacache"}, {});
  trashed.trash = true;
  item = scanner.packageCacheItem(trashed);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->removal, Removal::trash({home + "/.npm/_cacache"}));
  EXPECT_EQ(item->notes, std::vector<std::string>{"Moved to the Trash."});
  // No folder and no size command: there is nothing to measure, so no item, although npm can be
  // run.
  EXPECT_FALSE(scanner.packageCacheItem(cache({"~/.cache/none"}, {"npm"})));

  struct Measured {
    std::vector<std::string> command;
    std::optional<std::string> pattern;
    std::optional<int64_t> bytes;
  };
  // Only the first row gives a size. The others each break one condition: no pattern, a pattern
  // that doesn't match, one that isn't a valid expression, a failing exit status, a file without
  // execute permission, a path in place of a name, and an empty command.
  const Measured measured[] = {
      {{"sizer"}, "Total: (.*)", 3'500'000'000},
      {{"sizer"}, std::nullopt, std::nullopt},
      {{"sizer"}, "Nothing: (.*)", std::nullopt},
      {{"sizer"}, "Total: (", std::nullopt},
      {{"failing-sizer"}, "Total: (.*)", std::nullopt},
      {{"not-executable"}, "Total: (.*)", std::nullopt},
      {{home + "/bin/sizer"}, "Total: (.*)", std::nullopt},
      {{}, "Total: (.*)", std::nullopt},
  };
  for (const Measured& m : measured) {
    // front() on an empty command would be undefined behaviour, so the last row gets an empty
    // trace.
    SCOPED_TRACE(m.command.empty() ? "" : m.command.front() + " " + m.pattern.value_or("-"));
    EXPECT_EQ(scanner.measureWithCommand(m.command, m.pattern), m.bytes);
  }
  // The folder doesn't exist, so the item stands on the size command alone, and its subtitle shows
  // the clean command in place of a path.
  PackageCacheSpec bySize = cache({"~/.cache/none"}, {"npm"});
  bySize.sizeCommand = std::vector<std::string>{"sizer"};
  bySize.sizePattern = "Total: (.*)";
  item = scanner.packageCacheItem(bySize);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->bytes, 3'500'000'000);
  EXPECT_EQ(item->subtitle, "npm");
  const DiskScanner withoutCommands(pack, sizes, noProcesses, {.home = home, .measuresWithCommands = false}, &facts);
  EXPECT_FALSE(withoutCommands.packageCacheItem(bySize));
}

// Shows when a kept size is trusted although the folder has grown, and when it isn't. The growth
// is hidden from the signature on purpose of the layout, so only the age of the entry can lead to
// a new measurement.
TEST_F(DiskScanFixture, AScanTheUserAsksForMeasuresAfreshAndOthersKeepASizeOnePeriodAtMost) {
  // A file added deep inside a cache leaves the cache's signature as it was.
  const std::string npm = home + "/.npm/_cacache";
  writeFile(npm + "/index-v5/00/index", std::string(1'100'000, 'x'));
  // Made before the first measurement. Adding a file later then changes only the innermost folder,
  // not the ones above it.
  fs::create_directories(npm + "/content-v2/sha512/ab");
  PackageCacheSpec spec;
  spec.id = "npm";
  spec.name = "npm";
  spec.paths = {"~/.npm/_cacache"};
  spec.trash = true;
  const RulePack pack;
  const Date measured = dateAt(1'800'000'000);
  const std::chrono::seconds period = 30min;
  struct Case {
    std::string name;
    Date now;
    std::chrono::seconds keptFor;
    bool measuresAfresh;
  };
  // A size is kept for less than the full period: 29 minutes old is reused, exactly 30 is measured
  // again. Keeping sizes for 0 seconds measures every time, which is how a scan the user asks for
  // behaves.
  const Case cases[] = {
      {"automatic, within the period", measured + 29min, period, false},
      {"automatic, a period later", measured + 30min, period, true},
      {"asked for, a minute later", measured + 1min, 0s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizeCache sizes(std::nullopt);
    // Builds a new scanner for each call but shares the case's size cache, so the second call sees
    // what the first one stored. It throws if there is no item.
    auto bytesAt = [&](Date now, std::chrono::seconds keptFor) {
      const DiskScanner scanner(pack, sizes, noProcesses,
                                {.home = home, .clock = fixedClock(now), .sizesKeptFor = keptFor});
      return scanner.packageCacheItem(spec).value().bytes;
    };
    // Measures the folder and fills the cache. It must run before the file is added, or there
    // would be no older size to keep.
    const int64_t before = bytesAt(measured, period);
    writeFile(npm + "/content-v2/sha512/ab/added", std::string(2'000'000, 'x'));
    // Makes sure that old and new sizes differ clearly, without which the next check would prove
    // nothing. The margin leaves room for how the file system counts space.
    ASSERT_GT(DirectorySize::size(npm), before + 1'900'000);
    EXPECT_EQ(bytesAt(c.now, c.keptFor), c.measuresAfresh ? DirectorySize::size(npm) : before);
    // Puts the folder back to its first state for the next case.
    fs::remove(npm + "/content-v2/sha512/ab/added");
  }
}

TEST_F(DiskScanFixture, AProgramWithALongNameBlocksItsCache) {
  const std::string program = home + "/bin/a-twenty-char-name12";  // Linux keeps 15 characters of it
  ASSERT_EQ(fs::path(program).filename().string().size(), 20u);
  fs::create_directories(home + "/bin");
  fs::copy_file("/bin/sleep", program);
  fs::create_directories(home + "/.cache/busy");
  // Seeded above the limit, so the item exists in each check and only its blocked reason changes.
  SizeCache& sizes = seededSizes({{home + "/.cache/busy", 2'000'000}});
  // Another run of this test on the machine runs a program of the same name.
  OwnProcessTable table;
  RulePack pack;
  const DiskScanner scanner(pack, sizes, table, {.home = home, .sizesKeptFor = seededKeptFor});
  PackageCacheSpec busy;
  busy.id = "busy";
  busy.name = "Busy";
  busy.paths = {"~/.cache/busy"};
  busy.trash = true;
  // Only the second name will be running. One match is enough to block, and the reason names that
  // one.
  busy.blockIfRunning = std::vector<std::string>{"not-running-at-all", "a-twenty-char-name12"};

  // Asked before the program starts, which shows that the block comes from the child and from
  // nothing else on the machine.
  ASSERT_TRUE(scanner.packageCacheItem(busy));
  EXPECT_FALSE(scanner.packageCacheItem(busy)->blockedReason);
  // The same scanner is asked again afterwards, so running programs must be read anew for each
  // item. The child ends with this object at the end of the test.
  SleepingProgram running(program, "");
  ASSERT_GT(running.pid(), 0);
  EXPECT_EQ(scanner.packageCacheItem(busy)->blockedReason, "a-twenty-char-name12 is running. Quit it to clear this.");
  // A note in the rule replaces the standard sentence built from the program's name.
  busy.busyNote = "Quit the busy tool first.";
  const std::optional<DiskItem> item = scanner.packageCacheItem(busy);
  EXPECT_EQ(item->blockedReason, "Quit the busy tool first.");
  EXPECT_EQ(item->busyNote, "Quit the busy tool first.");
  // The whole list from the rule is passed on, including the program that isn't running.
  EXPECT_EQ(item->blockingProcesses, *busy.blockIfRunning);

  ProcessRecord record;
  record.name = "a-twenty-char-n";
  // With only the shortened name and no arguments the long name can't be confirmed, so it isn't a
  // match. Once the arguments give the program's path, its last part is compared in full.
  EXPECT_FALSE(processRunsProgram(record, "a-twenty-char-name12"));
  record.arguments = {"/opt/x/a-twenty-char-name12", "--flag"};
  EXPECT_TRUE(processRunsProgram(record, "a-twenty-char-name12"));
  // An empty name matches no process, so an empty entry in a rule can't block a cache.
  EXPECT_FALSE(processRunsProgram(record, ""));
}

}  // namespace
}  // namespace lanternwick
