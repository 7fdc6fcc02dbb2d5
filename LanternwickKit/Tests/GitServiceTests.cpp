/*
 * Runs the git service against real repositories in a temporary folder and compares its answers
 * with fixed values, with the output of the git program, and with a service that was given no git
 * program. The fixture's helpers bring a repository into a state, the service is asked, and
 * removals and prunes are then checked on disk and in the worktree list. Two tests configure
 * commands that write a marker file: a plain git run must first create it, then it is deleted and
 * must stay absent while the service works. Parsing and environment settings are tested on plain
 * values.
 */
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/Tests/Support/GitFixture.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

}  // namespace

// GoogleTest finds this through argument-dependent lookup and uses it to print a failed
// comparison. It has to stand directly in the type's enclosing namespace: in the unnamed one the
// lookup would miss it. An absent branch or reason prints as "-".
void PrintTo(const GitService::ListedWorktree& listed, std::ostream* out) {
  *out << "{" << listed.path << ", " << listed.branch.value_or("-") << ", main " << listed.isMain << ", locked "
       << listed.isLocked << ", " << listed.prunableReason.value_or("-") << "}";
}

namespace {

TEST_F(GitFixture, ListsWorktreesWithTheirStatusAndAheadBehind) {
  ASSERT_TRUE(service.gitPath());
  const std::string repository = makeRepository();
  const std::string feature = root + "/feature";
  const std::string detached = root + "/detached";
  git(repository, {"worktree", "add", "-q", "-b", "feature", feature});
  git(repository, {"worktree", "add", "-q", "--detach", detached});
  git(repository, {"branch", "develop"});
  // Only feature gets this commit, so it is one ahead of main, while detached and develop stay on
  // the commit main points to.
  commit(feature, "feature.txt", "new\n");

  // The main checkout comes first and the linked worktrees follow by path, so detached stands
  // before feature although it was added later.
  std::vector<GitService::ListedWorktree> expected = {
      {repository, "main", true, false, std::nullopt},
      {detached, std::nullopt, false, false, std::nullopt},
      {feature, "feature", false, false, std::nullopt},
  };
  EXPECT_EQ(service.worktreeList(repository), expected);
  EXPECT_EQ(service.baseCandidates(repository), (std::vector<std::string>{"main", "develop"}));
  EXPECT_EQ(service.defaultBase(repository), "main");

  // The new commit is on feature alone, so the worktree has no changed files and still doesn't
  // count as merged.
  WorktreeStatus status = service.status(feature);
  EXPECT_EQ(status.path, feature);
  EXPECT_EQ(status.repo, repository);
  EXPECT_FALSE(status.isBroken);
  EXPECT_EQ(status.branch, "feature");
  EXPECT_EQ(status.head, git(feature, {"rev-parse", "HEAD"}));
  EXPECT_EQ(status.changedFiles, 0);
  EXPECT_FALSE(status.isMerged);
  EXPECT_TRUE(status.lastActivity);

  // One edited tracked file and one untracked file count alike, which makes two. The status is
  // read anew on each call.
  writeFile(feature + "/feature.txt", "changed\n");
  writeFile(feature + "/untracked.txt", "new\n");
  EXPECT_EQ(service.status(feature).changedFiles, 2);
  EXPECT_TRUE(service.status(feature).hasChanges());

  // A detached HEAD has no branch, and its commit is already on main.
  WorktreeStatus onMain = service.status(detached);
  EXPECT_EQ(onMain.branch, std::nullopt);
  EXPECT_EQ(onMain.head, git(repository, {"rev-parse", "main"}));
  EXPECT_TRUE(onMain.isMerged);

  // The pair is ahead first, then behind. Feature has one commit of its own, and the two commits
  // made on main below turn {1, 0} into {1, 2}. An unknown base gives no value, which is different
  // from {0, 0}.
  EXPECT_EQ(service.aheadBehind(feature, "main"), (std::pair<std::int64_t, std::int64_t>{1, 0}));
  commit(repository, "main.txt", "more\n");
  commit(repository, "main2.txt", "more\n");
  EXPECT_EQ(service.aheadBehind(feature, "main"), (std::pair<std::int64_t, std::int64_t>{1, 2}));
  EXPECT_EQ(service.aheadBehind(feature, "no-such-branch"), std::nullopt);

  auto activity = service.lastActivity(repository);
  ASSERT_TRUE(activity);
  // The commits were made moments ago. The absolute difference allows the time to fall on either
  // side of now.
  EXPECT_LT(std::chrono::abs(*activity - std::chrono::system_clock::now()), std::chrono::minutes(5));

  // A main checkout is no linked worktree: nothing is asked of git.
  WorktreeStatus main = service.status(repository);
  EXPECT_TRUE(main.isBroken);
  EXPECT_EQ(main.repo, std::nullopt);
  EXPECT_EQ(main.changedFiles, 0);
}

TEST_F(GitFixture, RemovesOnlyCleanWorktreesAndPrunesVanishedOnes) {
  const std::string repository = makeRepository();
  const std::string dirty = root + "/dirty";
  const std::string clean = root + "/clean";
  const std::string vanished = root + "/vanished";
  // Detached worktrees can all stand on the same commit, whereas git refuses to check out one
  // branch in two worktrees.
  for (const std::string& folder : {dirty, clean, vanished}) {
    git(repository, {"worktree", "add", "-q", "--detach", folder});
  }
  writeFile(dirty + "/README", "edited\n");
  // Deleting the folder by hand leaves its record in the repository, which is what makes it
  // prunable.
  fs::remove_all(vanished);

  auto refused = service.removeWorktree(dirty, repository);
  EXPECT_EQ(refused, std::unexpected(GitError{"It has modified or untracked files, so it was left alone."}));
  // Nothing was pruned after the refusal.
  ASSERT_EQ(service.worktreeList(repository).size(), 4u);
  // By path the list is the main checkout, clean, dirty, vanished, so index 3 is the vanished one.
  // The size assertion above keeps the index in range.
  EXPECT_EQ(service.worktreeList(repository)[3].prunableReason, "gitdir file points to non-existent location");
  EXPECT_TRUE(fs::exists(dirty + "/README"));

  ASSERT_TRUE(service.removeWorktree(clean, repository));
  EXPECT_FALSE(fs::exists(clean));
  // Its record went with it, and no other record.
  std::vector<GitService::ListedWorktree> left = service.worktreeList(repository);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[1].path, dirty);
  EXPECT_EQ(left[2].path, vanished);
  EXPECT_EQ(git(repository, {"worktree", "list", "--porcelain"}).find(clean), std::string::npos);

  // Pruning drops only the records asked for, and only stale ones.
  service.pruneWorktrees(repository, {dirty});
  EXPECT_EQ(service.worktreeList(repository).size(), 3u);
  // Both are named, but the folder of dirty still exists, so only the record of vanished may go
  // and two entries remain.
  service.pruneWorktrees(repository, {vanished, dirty});
  left = service.worktreeList(repository);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].path, dirty);

  // A locked record stays, as git keeps it.
  git(repository, {"worktree", "add", "-q", "--detach", vanished});
  // The lock is set while the folder still exists. Deleting the folder afterwards gives a record
  // that is stale and locked at once, and the lock has to win.
  git(repository, {"worktree", "lock", vanished});
  fs::remove_all(vanished);
  service.pruneWorktrees(repository, {vanished});
  EXPECT_EQ(service.worktreeList(repository).size(), 3u);

  // A locked worktree stays, clean as it is.
  const std::string locked = root + "/locked";
  git(repository, {"worktree", "add", "-q", "--detach", locked});
  git(repository, {"worktree", "lock", locked});
  // The worktree has no changes, so the lock alone must cause this refusal, with a message of its
  // own.
  EXPECT_EQ(service.removeWorktree(locked, repository),
            std::unexpected(GitError{"It's locked in git, so it was left alone."}));
  EXPECT_TRUE(fs::exists(locked + "/README"));
  // The main checkout, dirty, locked and the locked record of vanished. The stale record added
  // below is a fifth one, and pruning has to bring the count back to four.
  EXPECT_EQ(service.worktreeList(repository).size(), 4u);

  // A stale record is found by its real path when the folder is named
  // through a linked one, as the scans may name it.
  const std::string stale = root + "/stale";
  git(repository, {"worktree", "add", "-q", "--detach", stale});
  fs::remove_all(stale);
  // The link points to the folder that holds it, so root/linked/stale means root/stale. The last
  // part of that path is already gone, so only the part that still exists can be resolved through
  // the link. Requiring the whole path to exist would miss the record.
  fs::create_directory_symlink(root, root + "/linked");
  service.pruneWorktrees(repository, {root + "/linked/stale"});
  EXPECT_EQ(service.worktreeList(repository).size(), 4u);
  EXPECT_EQ(git(repository, {"worktree", "list", "--porcelain"}).find(stale), std::string::npos);
}

TEST_F(GitFixture, IgnoredMeansIgnoredUntrackedAndInsideTheRepository) {
  const std::string repository = makeRepository();
  writeFile(repository + "/.gitignore", "build/\ndist/\n");
  writeFile(repository + "/build/out.o", "x");
  writeFile(repository + "/dist/kept.js", "x");
  // The force flag is needed because dist/ is ignored. Once kept.js is in the index, the ignore
  // rule no longer applies to it, which the "ignored but tracked" case relies on.
  git(repository, {"add", "-f", "--", ".gitignore", "dist/kept.js"});
  git(repository, {"commit", "-q", "-m", "ignore"});
  // A bare comparison of path beginnings would take this sibling for a part of the first
  // repository and apply that repository's build/ rule to it.
  const std::string sibling = makeRepository("repo-other");
  writeFile(sibling + "/build/out.o", "x");

  struct Case {
    const char* name;
    std::string path;
    std::string repository;
    bool ignored;
  };
  const Case cases[] = {
      {"ignored and untracked", repository + "/build", repository, true},
      {"ignored but tracked", repository + "/dist", repository, false},
      {"not ignored", repository + "/README", repository, false},
      {"the repository itself", repository, repository, false},
      {"a sibling whose name starts with the repository's", sibling + "/build", repository, false},
      {"outside the repository", "/tmp/build", repository, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(service.isIgnored(c.path, c.repository), c.ignored);
  }
  // Paths are relative to the repository. A folder that is ignored as a whole appears once with a
  // trailing slash, not file by file, and dist/ is left out because its only file is tracked.
  EXPECT_EQ(service.ignoredPaths(repository), (std::vector<std::string>{"build/"}));
}

// Questions are read in process and the actions done on the files: nothing
// needs the git program.
TEST_F(GitFixture, WithoutGitEverythingIsAnswered) {
  const std::string repository = makeRepository();
  const std::string worktree = root + "/wt";
  git(repository, {"worktree", "add", "-q", "--detach", worktree});
  // The fixture's git still prepares the repository. Only this service has no program to run, so
  // each answer below has to come from reading files.
  GitService missing({.git = std::nullopt, .timeLimit = 20});

  WorktreeStatus status = missing.status(worktree);
  EXPECT_EQ(status.repo, repository);
  EXPECT_FALSE(status.isBroken);
  EXPECT_EQ(status.changedFiles, 0);
  EXPECT_EQ(status.head, git(repository, {"rev-parse", "HEAD"}));
  EXPECT_EQ(status.branch, std::nullopt);
  EXPECT_TRUE(status.isMerged);
  EXPECT_TRUE(status.lastActivity);
  EXPECT_EQ(missing.ignoredPaths(repository), std::vector<std::string>{});
  EXPECT_FALSE(missing.isIgnored(repository + "/README", repository));
  EXPECT_EQ(missing.baseCandidates(repository), std::vector<std::string>{"main"});
  EXPECT_EQ(missing.worktreeList(repository).size(), 2u);
  // A linked worktree leads to its main checkout, a main checkout leads to itself, and a folder
  // that is no repository gives no value.
  EXPECT_EQ(GitService::mainRepository(worktree), repository);
  EXPECT_EQ(GitService::mainRepository(repository), repository);
  EXPECT_EQ(GitService::mainRepository(root), std::nullopt);

  // What can't be read falls back as WorktreeStatus describes.
  const std::string notARepository = root + "/plain";
  fs::create_directories(notARepository);
  // The line is well formed, but the record it names was never created, so the folder looks like a
  // linked worktree whose repository side is missing.
  writeFile(notARepository + "/.git", "gitdir: " + repository + "/.git/worktrees/gone\n");
  WorktreeStatus broken = missing.status(notARepository);
  EXPECT_TRUE(broken.isBroken);
  EXPECT_EQ(broken.repo, std::nullopt);
  // No value means the question couldn't be answered, unlike the empty list above for a repository
  // that ignores nothing. The base candidates and the worktree list don't make this distinction
  // and are just empty.
  EXPECT_EQ(missing.ignoredPaths(notARepository), std::nullopt);
  EXPECT_TRUE(missing.baseCandidates(notARepository).empty());
  EXPECT_TRUE(missing.worktreeList(notARepository).empty());
  EXPECT_EQ(missing.aheadBehind(notARepository, "main"), std::nullopt);

  // Folder and record both have to go without the program, which leaves only the main checkout in
  // the list.
  EXPECT_TRUE(missing.removeWorktree(worktree, repository));
  EXPECT_FALSE(fs::exists(worktree));
  EXPECT_EQ(missing.worktreeList(repository).size(), 1u);
}

TEST_F(GitFixture, ResolvesGitFilesWithoutGit) {
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: ".git" is a folder
    std::optional<std::string> expected;
  };
  // The path is worked out from the text alone, as the test creates none of the targets. A
  // relative link starts at the worktree: "../repo" seen from root/wt is root/repo. In
  // "/a/./b/../c//.git" the dot, the "b/.." pair and the doubled slash drop out, which gives
  // "/a/c/.git", and trailing blanks are cut. Surplus ".." steps stop at the file system root.
  const Case cases[] = {
      {"relative link", "gitdir: ../repo/.git/worktrees/wt\n", root + "/repo/.git/worktrees/wt"},
      {"absolute link with dots", "gitdir: /a/./b/../c//.git/worktrees/x  \n", "/a/c/.git/worktrees/x"},
      {"more .. than folders", "gitdir: ../../../../../../../../x", "/x"},
      {"text before the line", "junk\ngitdir: /r/.git/worktrees/w", "/r/.git/worktrees/w"},
      {"no gitdir line", "worktree: /r\n", std::nullopt},
      {"not UTF-8", "gitdir: /r/\xff", std::nullopt},
      {"a folder", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string worktree = root + "/wt";
    // Each case starts from an empty folder, because ".git" is a file in some cases and a folder
    // in the last one.
    fs::remove_all(worktree);
    fs::create_directories(worktree);
    if (c.contents) {
      writeFile(worktree + "/.git", *c.contents);
    } else {
      fs::create_directories(worktree + "/.git");
    }
    EXPECT_EQ(GitService::resolveGitDir(worktree), c.expected);
  }
  EXPECT_EQ(GitService::resolveGitDir(root + "/missing"), std::nullopt);
}

TEST(GitServiceTests, ParsesThePorcelainWorktreeList) {
  using Listed = GitService::ListedWorktree;
  // "-z" ends every field with NUL where the plain list ends a line.
  auto z = [](std::string text) {
    std::ranges::replace(text, '\n', '\0');
    return text;
  };
  // The first record is the main checkout, and "refs/heads/" is cut from its branch. A "prunable"
  // field without a reason gets the text "folder is gone", so that the optional is still set and
  // the record can be told from a healthy one.
  const std::vector<Listed> two = {{"/r", "main", true, false, std::nullopt},
                                   {"/r/wt", std::nullopt, false, false, "folder is gone"}};
  struct Case {
    const char* name;
    std::string text;
    std::vector<Listed> expected;
  };
  // A record is closed by an empty field or by the end of the text. Fields before the first
  // "worktree" are dropped, so the stray "locked" doesn't carry over to /r. A branch outside
  // refs/heads keeps its name in full.
  const Case cases[] = {
      {"two records", "worktree /r\nHEAD 1\nbranch refs/heads/main\n\nworktree /r/wt\nHEAD 2\ndetached\nprunable\n\n",
       two},
      {"without the final empty line",
       "worktree /r\nHEAD 1\nbranch refs/heads/main\n\nworktree /r/wt\ndetached\nprunable", two},
      {"locked with a reason, prunable with one, a branch outside refs/heads",
       "worktree /a b\nbranch feature\nlocked on a stick\nprunable gitdir file points nowhere\n",
       {{"/a b", "feature", true, true, "gitdir file points nowhere"}}},
      {"lines before any record",
       "branch x\nlocked\n\nworktree /r\nbare\n",
       {{"/r", std::nullopt, true, false, std::nullopt}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GitService::parseWorktreeList(z(c.text)), c.expected);
  }
  // A line feed in a folder's name is part of the name.
  EXPECT_EQ(GitService::parseWorktreeList("worktree /r\0\0worktree /a\nworktree /b\0detached\0\0"sv),
            (std::vector<Listed>{{"/r", std::nullopt, true, false, std::nullopt},
                                 {"/a\nworktree /b", std::nullopt, false, false, std::nullopt}}));
}

// A repository whose own configuration names a command for the fsmonitor,
// the pager, an external diff and every hook: asking git about it must run
// none of them.
TEST_F(GitFixture, NoQuestionRunsTheRepositorysConfiguredCommands) {
  const std::string repository = makeRepository();
  const std::string worktree = root + "/wt";
  git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
  // An ignored folder here and an edited file in the worktree give the questions below something
  // to find.
  writeFile(repository + "/.gitignore", "build/\n");
  writeFile(repository + "/build/x", "x");
  writeFile(worktree + "/README", "changed\n");

  const std::string marker = root + "/marker";
  const std::string command = root + "/attack";
  // The script appends its own name and arguments to the marker, so a failure at the end of the
  // test shows which command ran and how. The mode makes it executable, as git has to start it
  // directly.
  writeFile(command, "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n", 0755);
  fs::create_directories(root + "/hooks");
  // Each hook is a copy of the same script under its own name, so the name in the marker tells the
  // hooks apart.
  for (const char* hook : {"post-checkout", "post-index-change", "reference-transaction", "pre-commit", "post-commit",
                           "post-rewrite", "pre-auto-gc", "fsmonitor-watchman"}) {
    fs::copy_file(command, root + "/hooks/" + hook);
  }
  // These are set after the worktree and files are in place, so the setup itself ran without them.
  // Linked worktrees share this configuration, so it applies to both folders.
  git(repository, {"config", "core.fsmonitor", command});
  git(repository, {"config", "core.pager", command});
  git(repository, {"config", "diff.external", command});
  git(repository, {"config", "core.hooksPath", root + "/hooks"});

  // The attack works on git as it is asked plainly.
  (void)ProcessRunner::run(gitPath, {"-C", worktree, "status"}, std::nullopt, std::nullopt, 30);
  // This is the control for the whole test. If plain git left no marker, its absence at the end
  // would prove nothing.
  ASSERT_TRUE(fs::exists(marker)) << "the configured fsmonitor did not run: the attack is not shown";
  fs::remove(marker);

  (void)service.status(worktree);
  (void)service.ignoredPaths(repository);
  (void)service.isIgnored(repository + "/build", repository);
  (void)service.lastActivity(repository);
  (void)service.aheadBehind(worktree, "main");
  (void)service.worktreeList(repository);
  // The folder still exists, so its record has to stay. The removal further down depends on that.
  service.pruneWorktrees(repository, {worktree});
  SystemFacts facts(root);
  for (const std::string& path :
       {repository + "/README", repository + "/build/x", repository + "/new", worktree + "/README"}) {
    (void)facts.gitStatus(path);
  }
  // The flag given to untracked says whether the path is ignored, as build/x is through the build/
  // rule.
  EXPECT_EQ(facts.gitStatus(repository + "/README"), GitFileStatus::tracked());
  EXPECT_EQ(facts.gitStatus(repository + "/build/x"), GitFileStatus::untracked(true));
  EXPECT_FALSE(service.removeWorktree(worktree, repository));  // it has changes
  // Restores the committed README. With the edit in place the removal is refused, as the line
  // above shows, and the path of a successful removal would go untested.
  fs::remove(worktree + "/README");
  git(worktree, {"checkout", "--", "README"});
  fs::remove(marker);  // the checkout above was the test's own plain git
  ASSERT_TRUE(service.removeWorktree(worktree, repository));

  EXPECT_FALSE(fs::exists(marker)) << readFile(marker).value_or("");
}

TEST_F(GitFixture, BatchedIgnoredAnswersAsTheSingleQuestionDoes) {
  const std::string repository = makeRepository();
  // "node_modules" has no slash, so it matches at any depth, as in apps/web, but only as a whole
  // name: node_modules-b is not ignored.
  writeFile(repository + "/.gitignore", "build/\ndist/\nnode_modules\n");
  writeFile(repository + "/build/out.o", "x");
  writeFile(repository + "/dist/kept.js", "x");
  writeFile(repository + "/node_modules/a/index.js", "x");
  writeFile(repository + "/node_modules-b/x", "x");
  writeFile(repository + "/apps/web/node_modules/y", "x");
  // In a git pattern the brackets would stand for one of the letters o or d. The folder has to be
  // found under its literal name.
  writeFile(repository + "/[odd]/node_modules/z", "x");
  git(repository, {"add", "-f", "--", ".gitignore", "dist/kept.js"});
  git(repository, {"commit", "-q", "-m", "ignore"});

  const std::vector<std::string> paths = {repository + "/build",
                                          repository + "/dist",
                                          repository + "/README",
                                          repository,
                                          repository + "/node_modules",
                                          repository + "/node_modules-b",
                                          repository + "/apps/web/node_modules",
                                          repository + "/[odd]/node_modules",
                                          "/tmp/build"};
  // Left out are dist, which holds a tracked file, README and node_modules-b, which no rule
  // matches, the repository itself, and the path outside it.
  const std::set<std::string> expected = {repository + "/build", repository + "/node_modules",
                                          repository + "/apps/web/node_modules", repository + "/[odd]/node_modules"};
  EXPECT_EQ(service.ignoredUntracked(paths, repository), expected);
  // The single question must agree with the batch for each path, so callers can use either one.
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(service.isIgnored(path, repository), expected.contains(path));
  }
  EXPECT_EQ(service.ignoredUntracked({}, repository), std::set<std::string>{});
  // Read in process: the same without the git program.
  GitService noGit({.git = std::nullopt, .timeLimit = 5});
  EXPECT_EQ(noGit.ignoredUntracked(paths, repository), expected);
}

TEST_F(GitFixture, NoQuestionRunsTheRepositorysFilters) {
  const std::string repository = makeRepository();
  const std::string marker = root + "/marker";
  const std::string command = root + "/filter";
  // The final "cat" passes the content through unchanged, so a filter that ran would show in the
  // marker only and not as a changed file.
  writeFile(command, "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat\n", 0755);
  // The second filter has a dot in its name. In the key filter.more.dots.process the name is what
  // lies between the first and the last dot, so splitting at every dot would get it wrong.
  writeFile(repository + "/.gitattributes", "*.dat filter=evil\n*.bin filter=more.dots\n");
  writeFile(repository + "/a.dat", "one\n");
  writeFile(repository + "/b.bin", "one\n");
  git(repository, {"add", "--", ".gitattributes", "a.dat", "b.bin"});
  git(repository, {"commit", "-q", "-m", "data"});
  const std::string worktree = root + "/wt";
  git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
  // The filters are configured only after the commit and the new worktree, since adding and
  // checking out these files would already have run them.
  git(repository, {"config", "filter.evil.clean", command + " clean"});
  git(repository, {"config", "filter.evil.smudge", command + " smudge"});
  // With "required" set, git treats a filter that fails or can't run as an error instead of using
  // the unfiltered content.
  git(repository, {"config", "filter.evil.required", "true"});
  git(repository, {"config", "filter.more.dots.process", command + " process"});

  // A changed time stamp makes git look at the files again, through the filter.
  auto touch = [&] {
    // Each worktree has an index of its own with its own recorded time stamps, so the files are
    // touched in both folders.
    for (const std::string& folder : {repository, worktree}) {
      for (const char* file : {"/a.dat", "/b.bin"}) {
        fs::last_write_time(folder + file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
      }
    }
  };
  touch();
  (void)ProcessRunner::run(gitPath, {"-C", repository, "status", "--porcelain"}, std::nullopt, std::nullopt, 30);
  ASSERT_TRUE(fs::exists(marker)) << "the configured filter did not run: the attack is not shown";
  fs::remove(marker);

  // Plain git may have written the new time stamps to the index during its status run. Touching
  // the files again makes them look changed once more, so the service can't answer from the stamps
  // alone.
  touch();
  const WorktreeStatus status = service.status(worktree);
  // Only the time stamps differ, not the content, so nothing may count as changed, and the marker
  // must still be absent at the end.
  EXPECT_EQ(status.changedFiles, 0);
  EXPECT_EQ(status.branch, "feature");
  (void)service.ignoredPaths(repository);
  (void)service.lastActivity(repository);
  // Removal refuses a worktree with changes, so it too has to judge files whose stamps are out of
  // date.
  touch();
  EXPECT_TRUE(service.removeWorktree(worktree, repository));
  EXPECT_FALSE(fs::exists(marker)) << readFile(marker).value_or("");
}

// The answers read in process are the answers git gives when run.
TEST_F(GitFixture, InProcessAnswersAgreeWithGitItself) {
  const std::string repository = makeRepository();
  commit(repository, "src/app.js", "app\n");
  // Committed before the ignore rules exist, so this file is tracked although "*.log" matches it
  // later.
  commit(repository, "dist/kept.log", "kept\n");
  commit(repository, ".gitignore", "build/\n*.log\n");
  // No remote is needed: the two refs are written directly, so that the repository has a default
  // branch on origin. The ref stays on this commit while main moves on below, so the two bases
  // give different counts.
  git(repository, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  git(repository, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  const std::string feature = root + "/feature";
  const std::string detached = root + "/detached";
  const std::string locked = root + "/locked";
  const std::string gone = root + "/gone";
  git(repository, {"worktree", "add", "-q", "-b", "feature", feature});
  // Starts one commit before main. With the two commits added to main below it ends up three
  // behind and none ahead.
  git(repository, {"worktree", "add", "-q", "--detach", detached, "HEAD~1"});
  git(repository, {"worktree", "add", "-q", "-b", "locked", locked});
  git(repository, {"worktree", "lock", locked});
  git(repository, {"worktree", "add", "-q", "-b", "gone", gone});
  // Leaves a record without a folder, which the worktree list has to report as prunable.
  fs::remove_all(gone);
  // Feature is now one ahead of origin/main and none behind. The next two commits put it two
  // behind main as well.
  commit(feature, "feature.txt", "one\n");
  commit(repository, "main.txt", "two\n");
  commit(repository, "main2.txt", "three\n");
  // Every kind of change: edited, staged, renamed, deleted, untracked, ignored.
  writeFile(feature + "/src/app.js", "edited\n");
  writeFile(feature + "/staged.txt", "new\n");
  git(feature, {"add", "--", "staged.txt"});
  git(feature, {"mv", "README", "README.md"});
  fs::remove(feature + "/feature.txt");
  // The notes folder holds an untracked file and an ignored one, so it can be reported neither as
  // ignored as a whole nor as tracked.
  writeFile(feature + "/notes/todo", "x");
  writeFile(feature + "/notes/x.log", "x");
  writeFile(feature + "/build/out.o", "x");
  writeFile(feature + "/debug.log", "x");

  // The non-empty pieces of git's output between separators.
  auto fields = [](const std::string& text, char separator) {
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(separator, start);
      // Text without a final separator still yields its last piece.
      if (end == std::string::npos) end = text.size();
      if (end > start) split.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return split;
  };
  // Without optional locks, git's status doesn't write a refreshed index, so asking git doesn't
  // change what the service reads next. The output comes back as it is, and a run without a result
  // gives an empty string.
  auto plain = [&](const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--no-optional-locks", "-C", folder});
    auto result = ProcessRunner::run(gitPath, arguments, std::nullopt, std::nullopt, 30);
    return result ? result->standardOutput : std::string();
  };

  // The gone worktree is left out because it has no folder in which git could be asked.
  for (const std::string& worktree : {feature, detached, locked}) {
    SCOPED_TRACE(worktree);
    const WorktreeStatus status = service.status(worktree);
    EXPECT_EQ(status.changedFiles,
              static_cast<std::int64_t>(
                  fields(plain(worktree, {"status", "--porcelain=v1", "--untracked-files=normal"}), '\n').size()));
    EXPECT_EQ(status.head, git(worktree, {"rev-parse", "HEAD"}));
    const std::string branch = git(worktree, {"rev-parse", "--abbrev-ref", "HEAD"});
    // For a detached HEAD git prints the word "HEAD" in place of a branch name, which corresponds
    // to no branch here.
    EXPECT_EQ(status.branch, branch == "HEAD" ? std::nullopt : std::optional(branch));
    for (const std::string& base : service.baseCandidates(repository)) {
      SCOPED_TRACE(base);
      // Git prints the commits found only in the base first, then those found only in HEAD, with a
      // tab between them. That is behind before ahead, the reverse of the service's pair: feature
      // against main reads 2, tab, 1 here and {1, 2} there.
      const std::vector<std::string> counts =
          fields(plain(worktree, {"rev-list", "--left-right", "--count", base + "...HEAD"}), '\n');
      ASSERT_EQ(counts.size(), 1u);
      const auto [ahead, behind] = service.aheadBehind(worktree, base).value();
      EXPECT_EQ(counts[0], std::to_string(behind) + "\t" + std::to_string(ahead));
    }
  }
  // The five are app.js edited, staged.txt added, README renamed, feature.txt deleted, and notes/
  // as one untracked folder. The ignored build/ and debug.log don't count.
  EXPECT_EQ(service.status(feature).changedFiles, 5);  // the rename is one
  // The default branch of origin comes first, in its short form, and the local main follows.
  EXPECT_EQ(
      service.baseCandidates(repository),
      (std::vector<std::string>{git(repository, {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"}), "main"}));

  // The directory option folds a folder that is ignored as a whole into one entry, and NUL endings
  // keep git from quoting unusual names.
  std::vector<std::string> ignored =
      fields(plain(feature, {"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"}), '\0');
  std::vector<std::string> inProcess = service.ignoredPaths(feature).value();
  // Both lists are sorted because only their content has to agree, not their order.
  std::ranges::sort(ignored);
  std::ranges::sort(inProcess);
  EXPECT_EQ(inProcess, ignored);
  // The fixed list makes sure that the two sides don't agree merely by both being empty. x.log is
  // listed on its own because notes/ also holds a file that isn't ignored.
  EXPECT_EQ(inProcess, (std::vector<std::string>{"build/", "debug.log", "notes/x.log"}));

  // Besides plain files this asks about folders, files inside an ignored folder, and a file that
  // doesn't exist. "sr" is only the beginning of "src" and must not pass for a tracked folder.
  const std::vector<std::string> questions = {"README.md",     "src",         "src/app.js",  "staged.txt",  "dist",
                                              "dist/kept.log", "debug.log",   "build",       "build/out.o", "notes",
                                              "notes/todo",    "notes/x.log", "missing.txt", "sr"};
  const std::vector<GitFileStatus> answers = service.fileStatuses(feature, questions).value();
  // The answers are matched to the questions by position, so the loop needs both lists to have the
  // same length.
  ASSERT_EQ(answers.size(), questions.size());
  for (std::size_t index = 0; index < questions.size(); ++index) {
    SCOPED_TRACE(questions[index]);
    // With --error-unmatch the exit status is 0 only if the index holds something at that path. A
    // folder such as src therefore counts as tracked through its files.
    const bool tracked =
        ProcessRunner::run(
            gitPath, {"-C", feature, "--literal-pathspecs", "ls-files", "--error-unmatch", "--", questions[index]},
            std::nullopt, std::nullopt, 30)
            ->status == 0;
    // The exit status is 0 when an ignore rule applies. The result is used for untracked paths
    // only, since being tracked outweighs an ignore rule.
    const bool isIgnored = ProcessRunner::run(gitPath, {"-C", feature, "check-ignore", "-q", "--", questions[index]},
                                              std::nullopt, std::nullopt, 30)
                               ->status == 0;
    EXPECT_EQ(answers[index], tracked ? GitFileStatus::tracked() : GitFileStatus::untracked(isIgnored));
  }

  // Git's own list goes through the service's parser, so the two can be compared record by record,
  // including the reason text.
  std::vector<GitService::ListedWorktree> listed =
      GitService::parseWorktreeList(plain(repository, {"worktree", "list", "--porcelain", "-z"}));
  // By path the order is the main checkout, detached, feature, gone, locked, which gives the
  // indexes 3 and 4 used below.
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[3].path, gone);
  EXPECT_EQ(listed[3].prunableReason, "gitdir file points to non-existent location");
  EXPECT_EQ(listed[4].path, locked);
  EXPECT_TRUE(listed[4].isLocked);
  EXPECT_EQ(service.worktreeList(repository), listed);
  // Asked from a linked worktree, the list is the same and still begins with the main checkout.
  EXPECT_EQ(service.worktreeList(feature), listed);
}

TEST(GitServiceTests, SafeGitSettingsComeAfterTheOnesTheEnvironmentGives) {
  struct Case {
    const char* name;
    ProcessRunner::Environment given;
    std::string firstOfOurs;
  };
  // Git reads GIT_CONFIG_COUNT pairs numbered from 0, and for a setting with a single value the
  // last one wins, so the added pairs have to follow the given ones. With two given, the new ones
  // get the numbers 2, 3 and 4 and the count becomes 5. A count that is no number is treated as 0,
  // and the count becomes 3.
  const Case cases[] = {
      {"none given", {{"PATH", "/usr/bin"}}, "0"},
      {"two given",
       {{"GIT_CONFIG_COUNT", "2"},
        {"GIT_CONFIG_KEY_0", "a.b"},
        {"GIT_CONFIG_VALUE_0", "1"},
        {"GIT_CONFIG_KEY_1", "c.d"},
        {"GIT_CONFIG_VALUE_1", "2"}},
       "2"},
      {"a count git would refuse", {{"GIT_CONFIG_COUNT", "many"}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessRunner::Environment result = GitService::withSafeGitSettings(c.given);
    const int first = std::stoi(c.firstOfOurs);
    EXPECT_EQ(result["GIT_CONFIG_COUNT"], std::to_string(first + 3));
    EXPECT_EQ(result["GIT_CONFIG_KEY_" + std::to_string(first)], "core.fsmonitor");
    EXPECT_EQ(result["GIT_CONFIG_VALUE_" + std::to_string(first)], "false");
    // No hook file can exist below /dev/null, so git finds none to run, whatever hooks path the
    // repository sets.
    EXPECT_EQ(result["GIT_CONFIG_KEY_" + std::to_string(first + 1)], "core.hooksPath");
    EXPECT_EQ(result["GIT_CONFIG_VALUE_" + std::to_string(first + 1)], "/dev/null");
    EXPECT_EQ(result["GIT_CONFIG_KEY_" + std::to_string(first + 2)], "log.showSignature");
    EXPECT_EQ(result["GIT_CONFIG_VALUE_" + std::to_string(first + 2)], "false");
    // All given variables except the count must come through unchanged, the caller's own numbered
    // pairs among them.
    for (const auto& [key, value] : c.given) {
      if (key != "GIT_CONFIG_COUNT") {
        EXPECT_EQ(result[key], value) << key;
      }
    }
  }
}

}  // namespace
}  // namespace lanternwick
