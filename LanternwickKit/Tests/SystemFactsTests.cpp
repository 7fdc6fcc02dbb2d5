#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/Tests/Support/CurrentFolder.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lanternwick {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The chmod after writing makes the mode exact, since the umask decides what a new file gets. A
// failed assertion here ends this helper alone; the test that called it runs on.
void writeFile(const std::string& path, const std::string& contents, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << contents;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A file that can't be read counts as 0 lines, so a log that was never created reads as "the
// program never ran". A last line without a newline isn't counted.
std::size_t lineCount(const std::string& path) {
  auto contents = readFile(path);
  return contents ? static_cast<std::size_t>(std::count(contents->begin(), contents->end(), '\n')) : 0;
}

// A home folder with no trace of the real one, and none of the variables
// that point the PATH probe elsewhere.
class Machine {
 public:
  // The empty entry in PATH is there to be dropped from the answers. A test that sets SHELL or
  // PATH again must declare its variable after the Machine: destruction runs in reverse, so the
  // inner value is undone before the outer one.
  Machine()
      : shell_("SHELL", std::nullopt),
        path_("PATH", "/p/one:/usr/bin::/p/two"),
        nvm_("NVM_DIR", std::nullopt),
        fnm_("FNM_DIR", std::nullopt) {}
  const std::string& path() const { return home_.path(); }
  std::string operator/(const std::string& name) const { return home_ / name; }

  // The fixed tool folders that follow the two PATHs.
  std::vector<std::string> toolFolders() const {
    // The order is part of what the tests compare. None of these is in the PATH set above, so each
    // is expected once, and the folders under the home are expected even though nobody creates
    // them.
    return {"/usr/local/bin",     "/bin",
            "/snap/bin",          home_ / ".local/bin",
            home_ / ".cargo/bin", home_ / "go/bin",
            home_ / ".bun/bin",   home_ / ".deno/bin",
            home_ / ".volta/bin", home_ / ".npm-global/bin"};
  }

 private:
  TemporaryHome home_;
  ScopedVariable shell_;
  ScopedVariable path_;
  ScopedVariable nvm_;
  ScopedVariable fnm_;
};

std::vector<std::string> concatenated(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(SystemFactsTests, LoginShellPathComesFirstThenTheAppsPathThenToolFolders) {
  Machine machine;
  // Logs each argument on a line of its own, then prints a greeting before the PATH, as a login
  // profile may. That PATH holds an empty entry, a second "/opt/a" and a folder the app's PATH has
  // too.
  writeFile(machine / "shell",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$HOME/shell-runs\"\n"
            "printf %s 'Welcome\n/opt/a:/opt/b::/usr/bin:/opt/a:/p/two'\n",
            0755);
  ScopedVariable shell("SHELL", machine / "shell");
  SystemFacts facts(machine.path());
  // The greeting stays glued to the first entry; "/opt/a" and "/usr/bin" are
  // each listed once, at their first place.
  std::vector<std::string> expected = {"Welcome\n/opt/a", "/opt/b", "/usr/bin", "/opt/a", "/p/two", "/p/one"};
  // "/p/two" came from the login shell already, so the app's PATH adds just "/p/one". The plain
  // "/opt/a" stays, because the first entry with the greeting in it is a different string.
  EXPECT_EQ(facts.pathDirectories(), concatenated(expected, machine.toolFolders()));
  EXPECT_EQ(readFile(machine / "shell-runs").value(), "-l\n-c\nprintf %s \"$PATH\"\n");

  // Computed once per object.
  EXPECT_EQ(facts.pathDirectories(), concatenated(expected, machine.toolFolders()));
  // One run logs three lines, one for each argument, so 3 means a single run after two questions;
  // a second run would make it 6.
  EXPECT_EQ(lineCount(machine / "shell-runs"), 3u);
  // The entry the greeting made relative stays off a child's PATH.
  EXPECT_TRUE(facts.pathVariable().starts_with("/opt/b:/usr/bin:/opt/a:/p/two:/p/one:")) << facts.pathVariable();
}

TEST(SystemFactsTests, ShellThatHangsFailsOrIsMissingContributesNothing) {
  Machine machine;
  // Each script prints a folder before it goes wrong, so an answer built from partial output or
  // from a failed run would show up as an extra entry.
  writeFile(machine / "hangs", "#!/bin/sh\nprintf %s /opt/hang\nsleep 10\n", 0755);
  writeFile(machine / "fails", "#!/bin/sh\nprintf %s /opt/fail\nexit 1\n", 0755);
  writeFile(machine / "plain", "#!/bin/sh\nprintf %s /opt/plain\n", 0644);
  // Told to stop, it still ends with status 0: a time-out all the same.
  writeFile(machine / "late", "#!/bin/sh\ntrap 'exit 0' TERM\nprintf %s /opt/late\nsleep 10\n", 0755);
  struct Case {
    const char* name;
    std::string shell;
    double atLeast;
    double below;
  };
  // Bounds in seconds. The lower ones show that a hanging shell gets its 3 seconds, the upper ones
  // that it gets little more and that a shell which can't be started costs no waiting.
  const Case cases[] = {
      {"hangs past 3 seconds", machine / "hangs", 3.0, 4.5},
      {"exits 0 only once told to stop", machine / "late", 3.0, 4.5},
      {"ends with status 1", machine / "fails", 0, 1.0},
      {"not executable", machine / "plain", 0, 0.5},
      {"missing", machine / "missing", 0, 0.5},
      {"relative", "hangs", 0, 0.5},
  };
  // The same list as with no login shell at all: the app's PATH without its empty entry, then the
  // tool folders.
  std::vector<std::string> expected = concatenated({"/p/one", "/usr/bin", "/p/two"}, machine.toolFolders());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable shell("SHELL", c.shell);
    auto start = Clock::now();
    // Each case needs a SystemFacts of its own, since an object works out its list once and would
    // repeat the first answer.
    EXPECT_EQ(SystemFacts(machine.path()).pathDirectories(), expected);
    EXPECT_GE(secondsSince(start), c.atLeast);
    EXPECT_LT(secondsSince(start), c.below);
  }
}

TEST(SystemFactsTests, ConcurrentCallersShareOneLoginShellRun) {
  Machine machine;
  // The sleep keeps the first run going while the other threads ask. A caller that didn't wait for
  // it would start a shell of its own and log another line.
  writeFile(machine / "shell", "#!/bin/sh\necho run >> \"$HOME/shell-runs\"\nsleep 0.3\nprintf %s /opt/a\n", 0755);
  ScopedVariable shell("SHELL", machine / "shell");
  SystemFacts facts(machine.path());
  // Sized before the threads start, so the references they hold stay valid and each thread writes
  // to its own element.
  std::vector<std::vector<std::string>> answers(6);
  std::vector<std::thread> threads;
  for (auto& answer : answers) threads.emplace_back([&facts, &answer] { answer = facts.pathDirectories(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(lineCount(machine / "shell-runs"), 1u);
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.front(), "/opt/a");
  }
}

TEST(SystemFactsTests, NodeManagersDefaultBinsFollowTheToolFoldersWhenPresent) {
  Machine machine;
  ScopedVariable shell("SHELL", machine / "missing");
  writeFile(machine / ".nvm/alias/default", "lts/*\n");
  writeFile(machine / ".nvm/alias/lts/*", "lts/iron\n");
  writeFile(machine / ".nvm/alias/lts/iron", "v20\n");
  // "v20" fits two of these, and v20.11.1 has to win by number; compared as text, v20.9.0 would
  // come last. v21.0.0 shows that the newest version isn't simply taken.
  for (const char* version : {"v18.19.0", "v20.9.0", "v20.11.1", "v21.0.0"}) {
    fs::create_directories(machine / (std::string(".nvm/versions/node/") + version + "/bin"));
  }
  fs::create_directories(machine / ".local/share/fnm/node-versions/v22.1.0/installation/bin");
  fs::create_directories(machine / ".local/share/fnm/aliases");
  // The default alias is a link to the installation, and the list is expected to name the path
  // through the link, not its target.
  fs::create_symlink(machine / ".local/share/fnm/node-versions/v22.1.0/installation",
                     machine / ".local/share/fnm/aliases/default");
  auto list = SystemFacts(machine.path()).pathDirectories();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[list.size() - 2], machine / ".nvm/versions/node/v20.11.1/bin");
  EXPECT_EQ(list.back(), machine / ".local/share/fnm/aliases/default/bin");
}

TEST(SystemFactsTests, IsOnPathWantsAnExecutableFile) {
  Machine machine;
  writeFile(machine / "bin/tool", "#!/bin/sh\n", 0755);
  writeFile(machine / "bin/plain", "text", 0644);
  // A folder normally has execute bits as well, so a check of the permissions alone would take it
  // for a program.
  fs::create_directories(machine / "bin/folder");
  writeFile(machine / "later/plain", "#!/bin/sh\n", 0755);
  ScopedVariable path("PATH", (machine / "bin") + ":" + (machine / "later"));
  ScopedVariable shell("SHELL", machine / "missing");
  SystemFacts facts(machine.path());
  struct Case {
    std::string command;
    bool onPath;
    std::optional<std::string> found;
  };
  // The last name is six characters long with a NUL inside. Cut off at the NUL it would read
  // "tool" and be found, so the whole string has to be judged.
  const Case cases[] = {
      {"tool", true, machine / "bin/tool"},
      {"plain", true, machine / "later/plain"},  // the first executable file wins
      {"folder", false, std::nullopt},
      {"missing", false, std::nullopt},
      {"", false, std::nullopt},
      {std::string("tool\0x", 6), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(facts.isOnPath(c.command), c.onPath);
    EXPECT_EQ(facts.commandPath(c.command), c.found);
  }
}

TEST(SystemFactsTests, CommandsAreNeverFoundThroughRelativePathFolders) {
  Machine machine;
  TemporaryFolder project;
  for (const char* planted : {"evilcmd", "node_modules/.bin/evilcmd", "node_modules/.bin/tool"}) {
    writeFile(project / planted, "#!/bin/sh\n", 0755);
  }
  writeFile(machine / "bin/tool", "#!/bin/sh\n", 0755);
  // The relative folders come first, so a search that used them would find the planted "tool"
  // before the one in the home folder.
  ScopedVariable path("PATH", ".:node_modules/.bin:" + (machine / "bin"));
  ScopedVariable shell("SHELL", machine / "missing");
  // Without this the relative entries would lead nowhere and the test would pass without proving
  // anything. Declared after `project`, it is destroyed before that folder is.
  ScopedCurrentFolder current(project.path());
  SystemFacts facts(machine.path());
  struct Case {
    std::string command;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"evilcmd", std::nullopt},
      {"tool", machine / "bin/tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(facts.commandPath(c.command), c.found);
    EXPECT_EQ(facts.isOnPath(c.command), c.found.has_value());
  }
}

TEST(SystemFactsTests, ChildrensPathHoldsOnlyAbsoluteFolders) {
  struct Case {
    std::string name;
    std::string appPath;
    std::string loginShellPath;  // empty: no login shell
  };
  const std::vector<Case> cases = {
      {"the app's PATH", ".:node_modules/.bin:bin::/opt/tools", ""},
      {"the login shell's PATH", "/opt/tools", "node_modules/.bin:./bin:/opt/tools:~/bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine;
    ScopedVariable path("PATH", c.appPath);
    // With no text for the login shell the script isn't written, and SHELL below then names a
    // missing file.
    if (!c.loginShellPath.empty()) {
      writeFile(machine / "shell", "#!/bin/sh\nprintf %s '" + c.loginShellPath + "'\n", 0755);
    }
    ScopedVariable shell("SHELL", machine / "shell");
    SystemFacts facts(machine.path());
    const std::string childPath = facts.environmentWithPath().at("PATH");
    // Both cases come down to the same start: relative, empty and "~" entries are dropped,
    // "/opt/tools" is left, and the first tool folder follows.
    EXPECT_TRUE(childPath.starts_with("/opt/tools:/usr/local/bin:")) << childPath;
    std::size_t start = 0;
    // Running while `start` equals the size catches an empty entry after a trailing colon: for
    // "/a:" the last round starts at 3 and tests an empty string, which fails. Without a further
    // colon `end` is the size, so the next start lies past it and the loop ends.
    while (start <= childPath.size()) {
      const std::size_t end = std::min(childPath.find(':', start), childPath.size());
      EXPECT_TRUE(childPath.substr(start, end - start).starts_with('/')) << childPath;
      start = end + 1;
    }
  }
}

TEST(SystemFactsTests, FileStatusFollowsLinks) {
  TemporaryFolder folder;
  writeFile(folder / "run.sh", "#!/bin/sh\n", 0755);
  writeFile(folder / "notes.md", "# notes", 0644);
  fs::create_directories(folder / "skills");
  // The target is never created, so this link has to count as missing, while the two below take on
  // the kind of what they point to.
  fs::create_symlink(folder / "gone", folder / "dangling");
  fs::create_symlink(folder / "skills", folder / "linked-folder");
  fs::create_symlink(folder / "run.sh", folder / "linked-script");
  SystemFacts facts(folder.path(), {});
  struct Case {
    std::string path;
    FileStatus expected;
  };
  // The last path has a NUL after "notes.md"; cut off there it would name a file that exists, so
  // "missing" shows that the whole path counts.
  const Case cases[] = {
      {folder / "run.sh", FileStatus::file(true)},
      {folder / "notes.md", FileStatus::file(false)},
      {folder / "skills", FileStatus::directory()},
      {folder / "missing", FileStatus::missing()},
      {folder / "dangling", FileStatus::missing()},
      {folder / "linked-folder", FileStatus::directory()},
      {folder / "linked-script", FileStatus::file(true)},
      {folder / std::string("notes.md\0.json", 14), FileStatus::missing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(facts.fileStatus(c.path), c.expected);
  }
}

// A repository with one commit inside a temporary home. What is written after the commit is
// untracked or ignored, so the order of the steps in SetUp decides the expected answers.
class GitFactsTests : public ::testing::Test {
 protected:
  void SetUp() override {
    repo = home / "project";
    fs::create_directories(repo);
    git({"init", "-q"});
    writeFile(repo + "/.gitignore", "*.log\n");
    writeFile(repo + "/tracked.json", "{}");
    writeFile(repo + "/sub/deep.json", "{}");
    writeFile(repo + "/ab.json", "{}");
    git({"add", ".gitignore", "tracked.json", "sub/deep.json", "ab.json"});
    // The name and address are passed along because HOME is a fresh folder with no git
    // configuration to supply them.
    git({"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q", "-m", "start"});
    writeFile(repo + "/untracked.json", "{}");
    // A real file whose name is also a pattern. Taken as a pattern it would match the tracked
    // "ab.json" and pass for tracked.
    writeFile(repo + "/a*.json", "{}");
    writeFile(repo + "/debug.log", "");
    writeFile(home / "outside.json", "{}");
    // Counts the runs of git by the facts under test.
    writeFile(home / "counting-git", "#!/bin/sh\necho \"$*\" >> \"$HOME/git-runs\"\nexec /usr/bin/git \"$@\"\n", 0755);
  }

  // Runs in `folder`, or in the repository without one.
  void git(const std::vector<std::string>& arguments, const std::string& folder = {}) {
    std::vector<std::string> all = {"-C", folder.empty() ? repo : folder};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Goes straight to /usr/bin/git and past the counting script, so building a repository leaves
    // no trace in the log of runs.
    auto output = ProcessRunner::run("/usr/bin/git", all, std::nullopt, std::nullopt, 20);
    ASSERT_TRUE(output);
    ASSERT_EQ(output->status, 0) << output->standardError;
  }

  TemporaryHome home;
  std::string repo;
};

TEST_F(GitFactsTests, AnswersForTrackedUntrackedIgnoredAndOutsideFiles) {
  SystemFacts facts(home.path(), {home / "counting-git"});
  struct Case {
    std::string path;
    GitFileStatus expected;
  };
  // The flag of untracked() tells whether the file is ignored, here through "*.log". A missing
  // file in the repository counts as untracked, and the path with a NUL inside must not be
  // shortened to "tracked.json".
  const Case cases[] = {
      {repo + "/tracked.json", GitFileStatus::tracked()},
      {repo + "/sub/deep.json", GitFileStatus::tracked()},
      {repo + "/untracked.json", GitFileStatus::untracked(false)},
      {repo + "/debug.log", GitFileStatus::untracked(true)},
      {repo + "/a*.json", GitFileStatus::untracked(false)},  // not "ab.json"
      {repo + "/missing.json", GitFileStatus::untracked(false)},
      {home / "outside.json", GitFileStatus::notInRepository()},
      {"/tmp", GitFileStatus::notInRepository()},
      {repo + std::string("/tracked.json\0x", 15), GitFileStatus::notInRepository()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(facts.gitStatus(c.path), c.expected);
    // Asked twice, so the answer must hold when the same path comes up again.
    EXPECT_EQ(facts.gitStatus(c.path), c.expected);
  }
  // Read in process: the git program never runs.
  EXPECT_EQ(lineCount(home / "git-runs"), 0u);
}

TEST_F(GitFactsTests, PreparedAnswersRunNoGitAndAgreeWithSingleQuestions) {
  // A second repository, so one call to prepare gets paths from two repositories and from none.
  const std::string other = home / "other";
  fs::create_directories(other);
  writeFile(other + "/kept.json", "{}");
  git({"init", "-q"}, other);
  git({"add", "kept.json"}, other);
  git({"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q", "-m", "start"}, other);
  writeFile(other + "/new.json", "{}");
  writeFile(repo + "/quote\"d.json", "{}");

  struct Case {
    std::string path;
    GitFileStatus expected;
  };
  const Case cases[] = {
      {repo + "/tracked.json", GitFileStatus::tracked()},
      {repo + "/sub/deep.json", GitFileStatus::tracked()},
      {repo + "/sub", GitFileStatus::tracked()},  // a folder with tracked files, as a single question counts it
      {repo + "/untracked.json", GitFileStatus::untracked(false)},
      {repo + "/debug.log", GitFileStatus::untracked(true)},
      {repo + "/a*.json", GitFileStatus::untracked(false)},
      {repo + "/missing.json", GitFileStatus::untracked(false)},
      {repo + "/quote\"d.json", GitFileStatus::untracked(false)},  // git would quote it
      {other + "/kept.json", GitFileStatus::tracked()},
      {other + "/new.json", GitFileStatus::untracked(false)},
      {home / "outside.json", GitFileStatus::notInRepository()},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  // The same path a second time, as duplicates in the list must do no harm.
  paths.push_back(repo + "/tracked.json");

  SystemFacts facts(home.path(), {home / "counting-git"});
  facts.prepareGitStatus(paths, false);
  // Is never prepared, so it answers path by path as the yardstick for `facts`. It has the real
  // git, not the counting script, so the log is about the prepared objects alone.
  SystemFacts single(home.path(), {"/usr/bin/git"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(facts.gitStatus(c.path), c.expected);
    EXPECT_EQ(single.gitStatus(c.path), c.expected);
  }
  // Prepares the same object again with the other flag. Nothing more is asked of it; the call
  // matters for the count of git runs below.
  facts.prepareGitStatus(paths, true);

  SystemFacts withIgnored(home.path(), {home / "counting-git"});
  withIgnored.prepareGitStatus(paths, true);
  for (const Case& c : cases) EXPECT_EQ(withIgnored.gitStatus(c.path), c.expected) << c.path;
  // Read in process: the git program never runs.
  EXPECT_EQ(lineCount(home / "git-runs"), 0u);

  // A path git refuses as a whole ("beyond a symbolic link") leaves the whole
  // repository to single questions, with the same answers.
  fs::create_directories(home / "elsewhere");
  fs::create_symlink(home / "elsewhere", repo + "/linked");
  writeFile(home / "elsewhere/x.json", "{}");
  SystemFacts refused(home.path(), {"/usr/bin/git"});
  // The refused path stands between two ordinary ones, which must still get their right answers.
  refused.prepareGitStatus({repo + "/tracked.json", repo + "/linked/x.json", repo + "/debug.log"}, true);
  EXPECT_EQ(refused.gitStatus(repo + "/tracked.json"), GitFileStatus::tracked());
  EXPECT_EQ(refused.gitStatus(repo + "/linked/x.json"), single.gitStatus(repo + "/linked/x.json"));
  EXPECT_EQ(refused.gitStatus(repo + "/debug.log"), GitFileStatus::untracked(true));
}

// The repository is read in process, with or without a git program, and a git
// that would hang is never waited for.
TEST_F(GitFactsTests, AnswersComeWithoutTheGitProgram) {
  writeFile(home / "slow-git", "#!/bin/sh\necho \"$*\" >> \"$HOME/git-runs\"\nsleep 30\n", 0755);
  // The first list holds nothing that can run: a missing file and a JSON file without execute
  // bits. The second holds a script that sleeps for 30 seconds, far beyond the 3 allowed below.
  const std::vector<std::string> locations[] = {{home / "missing-git", home / "outside.json"}, {home / "slow-git"}};
  for (const std::vector<std::string>& gitLocations : locations) {
    SystemFacts facts(home.path(), gitLocations);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(facts.gitStatus(repo + "/tracked.json"), GitFileStatus::tracked());
    EXPECT_EQ(facts.gitStatus(repo + "/debug.log"), GitFileStatus::untracked(true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  }
  EXPECT_EQ(SystemFacts(home.path(), {home / "missing-git"}).gitPath(), std::nullopt);
  EXPECT_EQ(lineCount(home / "git-runs"), 0u);
}

TEST_F(GitFactsTests, RepositoryRootStopsAtTheHomeFolder) {
  SystemFacts facts(home.path(), {"/usr/bin/git"});
  EXPECT_EQ(facts.gitPath(), "/usr/bin/git");
  // A linked worktree has a ".git" file.
  writeFile(home / "worktree/.git", "gitdir: " + repo + "/.git/worktrees/x\n");
  fs::create_directories(home / "worktree/src/deep");
  // "file.ts" doesn't exist: the root is looked for in the folders above a path, whether or not
  // the path itself is there.
  EXPECT_EQ(facts.repositoryRoot(home / "worktree/src/deep/file.ts"), home / "worktree");
  EXPECT_EQ(facts.repositoryRoot(repo + "/sub/deep.json"), repo);
  EXPECT_EQ(facts.repositoryRoot(repo + "/sub/"), repo);
  EXPECT_EQ(facts.repositoryRoot(repo), std::nullopt);  // its own folder holds it: the home folder
  EXPECT_EQ(facts.repositoryRoot(home / "outside.json"), std::nullopt);

  // Above the home folder nothing is looked at, even a repository.
  fs::create_directories(home / "user/.config");
  SystemFacts inner(home / "user", {"/usr/bin/git"});
  // An empty ".git" folder is enough to pass for a repository. It lies one level above the home
  // folder of `inner`, so a search that went past that home would find it.
  fs::create_directories(home / ".git");
  EXPECT_EQ(inner.repositoryRoot(home / "user/.config/file"), std::nullopt);
  EXPECT_EQ(inner.repositoryRoot(home / "user/file"), std::nullopt);
  EXPECT_EQ(SystemFacts(home / "user", {}).repositoryRoot(home / "user/file"), std::nullopt);
  // The counterpart: this file isn't below "/nowhere", so that home doesn't stop the search, and
  // it climbs from "user" to the folder holding ".git".
  EXPECT_EQ(SystemFacts("/nowhere", {}).repositoryRoot(home / "user/file"), home.path());
}

}  // namespace
}  // namespace lanternwick
