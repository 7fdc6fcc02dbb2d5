// Repositories built to run a program of their own, or to write through a
// link they hold, when git is asked about them plainly. Each attack is first
// shown to work on git itself; the questions the worktree and disk scans ask
// must then leave the watched file as it was.

#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/Tests/Support/GitFixture.hpp"
#include "LanternwickKit/Tests/Support/LibGit2Leaks.hpp"
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

class HostileRepositoryTests : public GitFixture {
 protected:
  // A script that notes its arguments in `marker` and passes its input through.
  std::string attackProgram() {
    const std::string program = root + "/attack";
    writeFile(program, "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat\n", 0755);
    return program;
  }

  // Replaces what `branches` point at with one commit of the same tree that
  // carries a signature, so that showing signatures runs the signature program.
  void signHead(const std::string& repository, const std::vector<std::string>& branches) {
    const std::string tree = git(repository, {"rev-parse", "HEAD^{tree}"});
    const std::string parent = git(repository, {"rev-parse", "HEAD"});
    writeFile(root + "/signed-commit",
              "tree " + tree + "\nparent " + parent +
                  "\nauthor Test <test@example.invalid> 1700000000 +0000\n"
                  "committer Test <test@example.invalid> 1700000000 +0000\n"
                  "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\nsigned\n");
    const std::string commit = git(repository, {"hash-object", "-t", "commit", "-w", root + "/signed-commit"});
    for (const std::string& branch : branches) git(repository, {"update-ref", "refs/heads/" + branch, commit});
  }

  std::string marker = root + "/marker";
};

const RulePack& noTools() {
  static const RulePack pack = packFromJSON("[]");
  return pack;
}

TEST_F(HostileRepositoryTests, NoQuestionRunsTheRepositorysProgramOrWritesThroughItsLinks) {
  struct Case {
    const char* name;
    // Plants the attack in a repository with one linked worktree ("feature");
    // returns the file that must stay as it is.
    std::function<std::string(const std::string& repository, const std::string& worktree)> plant;
    // git asked plainly in the worktree, as before: it falls for the attack.
    std::vector<std::string> plainQuestion;
  };
  const Case cases[] = {
      {"a remote default branch named like an option, beside a committed link",
       [&](const std::string& repository, const std::string& worktree) {
         const std::string victim = root + "/victim";
         writeFile(victim, "precious\n");
         fs::create_symlink(victim, worktree + "/l...HEAD");
         git(worktree, {"add", "--", "l...HEAD"});
         git(worktree, {"commit", "-q", "-m", "link"});
         writeFile(repository + "/.git/refs/heads/--output=l", git(repository, {"rev-parse", "main"}) + "\n");
         writeFile(repository + "/.git/refs/remotes/origin/HEAD", "ref: refs/heads/--output=l\n");
         return victim;
       },
       {"rev-list", "--left-right", "--count", "--output=l...HEAD"}},
      {"signatures shown by a program the repository names",
       [&](const std::string& repository, const std::string&) {
         signHead(repository, {"main", "feature"});
         git(repository, {"config", "log.showSignature", "true"});
         git(repository, {"config", "gpg.program", attackProgram()});
         return marker;
       },
       {"log", "-1", "--format=%ct"}},
      {"a submodule whose own configuration names a filter",
       [&](const std::string&, const std::string& worktree) {
         const std::string library = makeRepository("library");
         writeFile(library + "/.gitattributes", "*.dat filter=evil\n");
         writeFile(library + "/a.dat", "data\n");
         git(library, {"add", "--", ".gitattributes", "a.dat"});
         git(library, {"commit", "-q", "-m", "data"});
         git(worktree, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library, "lib"});
         git(worktree, {"commit", "-q", "-m", "library"});
         const std::string program = attackProgram();
         git(worktree + "/lib", {"config", "filter.evil.clean", program + " clean"});
         git(worktree + "/lib", {"config", "filter.evil.process", program + " process"});
         // A time stamp the index doesn't know makes git read the file again,
         // through the filter.
         fs::last_write_time(worktree + "/lib/a.dat", fs::file_time_type::clock::now() + std::chrono::seconds(5));
         return marker;
       },
       {"status", "--porcelain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/repo");
    fs::remove_all(root + "/library");
    fs::remove_all(root + "/feature");
    fs::remove(marker);
    const std::string repository = makeRepository();
    const std::string worktree = root + "/feature";
    git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
    const std::string watched = c.plant(repository, worktree);
    const std::string before = readFile(watched).value_or("(none)");

    // The attack works on git as it was asked; without the optional locks,
    // git leaves the index as it found it, so the attack stays armed.
    std::vector<std::string> plain = {"--no-optional-locks", "-C", worktree};
    plain.insert(plain.end(), c.plainQuestion.begin(), c.plainQuestion.end());
    (void)ProcessRunner::run(gitPath, plain, std::nullopt, std::nullopt, 30);
    ASSERT_NE(readFile(watched).value_or("(none)"), before) << "the attack is not shown";
    if (before == "(none)") {
      fs::remove(watched);
    } else {
      writeFile(watched, before);
    }

    // Every question the worktree and disk scans ask.
    const WorktreeScan scan = WorktreeOverview(noTools(), root, AppSettings{}).scan({repository}, {});
    ASSERT_EQ(scan.worktrees.size(), 1u);
    EXPECT_NE(scan.worktrees[0].base, "--output=l");
    EXPECT_NE(service.defaultBase(repository), "--output=l");
    (void)service.aheadBehind(worktree, "--output=l");
    (void)service.status(worktree);
    (void)service.lastActivity(repository);
    (void)service.lastActivity(worktree);
    (void)service.ignoredPaths(worktree);
    (void)service.isIgnored(worktree + "/lib/a.dat", worktree);
    EXPECT_EQ(readFile(watched).value_or("(none)"), before);
  }
}

// The old list was read a line at a time: a folder named "x\nworktree /y"
// made a second worktree "/y" appear.
TEST_F(HostileRepositoryTests, AFolderNameWithALineFeedIsOneWorktree) {
  const std::string repository = makeRepository();
  fs::create_directories(root + "/elsewhere");
  const std::string odd = root + "/two\nworktree " + root + "/elsewhere";
  git(repository, {"worktree", "add", "-q", "--detach", odd});

  std::vector<std::string> listed;
  for (const GitService::ListedWorktree& worktree : service.worktreeList(repository)) listed.push_back(worktree.path);
  EXPECT_EQ(listed, (std::vector<std::string>{repository, odd}));

  const WorktreeScan scan = WorktreeOverview(noTools(), root, AppSettings{}).scan({repository}, {});
  ASSERT_EQ(scan.worktrees.size(), 1u);
  EXPECT_EQ(scan.worktrees[0].path, odd);
  EXPECT_TRUE(scan.staleRecords.empty());
}

// A repository libgit2 can't read is no answer, and git is never run instead.
TEST_F(HostileRepositoryTests, AnUnknownExtensionAnswersUnknownWithoutRunningGit) {
  const std::string repository = makeRepository();
  const std::string worktree = root + "/feature";
  git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
  git(repository, {"config", "core.repositoryformatversion", "1"});
  git(repository, {"config", "extensions.somethingNew", "true"});
  const std::string runs = root + "/git-runs";
  writeFile(root + "/counting-git", "#!/bin/sh\necho \"$*\" >> '" + runs + "'\nexec '" + gitPath + "' \"$@\"\n", 0755);
  const GitService counted({.git = root + "/counting-git", .timeLimit = 20});

  const WorktreeStatus status = counted.status(worktree);
  EXPECT_EQ(status.repo, repository);
  EXPECT_EQ(status.changedFiles, 1);  // unknown counts as changed
  EXPECT_EQ(status.head, std::nullopt);
  EXPECT_EQ(status.branch, std::nullopt);
  EXPECT_FALSE(status.isMerged);
  EXPECT_EQ(counted.ignoredPaths(worktree), std::nullopt);
  EXPECT_EQ(counted.ignoredUntracked({repository + "/README"}, repository), std::nullopt);
  EXPECT_EQ(SystemFacts(root).gitStatus(repository + "/README"), GitFileStatus::untracked(false));
  EXPECT_TRUE(counted.baseCandidates(repository).empty());
  EXPECT_EQ(counted.aheadBehind(worktree, "main"), std::nullopt);
  EXPECT_TRUE(counted.worktreeList(repository).empty());
  EXPECT_EQ(counted.filterDrivers(repository), std::nullopt);
  // The removal is refused before git starts: its filters can't be read.
  EXPECT_FALSE(counted.removeWorktree(worktree, repository));
  EXPECT_TRUE(fs::exists(worktree + "/README"));
  EXPECT_FALSE(fs::exists(runs)) << readFile(runs).value_or("");
}

}  // namespace
}  // namespace lanternwick
