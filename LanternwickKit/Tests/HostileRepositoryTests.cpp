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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>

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

// Every entry below `folder` (links as links) with the contents of its files:
// equal snapshots mean nothing there was changed, removed or added.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    if (it->is_symlink()) {
      entries[path] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      entries[path] = readFile(path).value_or("(unreadable)");
    } else {
      entries[path] = "folder";
    }
  }
  return entries;
}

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
  // The removal is refused: whether the worktree is clean can't be told.
  EXPECT_EQ(counted.removeWorktree(worktree, repository),
            std::unexpected(GitError{"Its repository couldn't be read, so it was left alone."}));
  EXPECT_TRUE(fs::exists(worktree + "/README"));
  EXPECT_FALSE(fs::exists(runs)) << readFile(runs).value_or("");
}

// A record of git's that is a link (or holds one) is never followed: git's
// own prune removes "worktrees/<name>" through a link whose "gitdir" is
// missing, deleting the folder it leads to.
TEST_F(HostileRepositoryTests, PruningNeverFollowsALinkOutOfTheRecords) {
  const std::string documents = root + "/Documents";
  writeFile(documents + "/thesis.txt", "chapter one\n");
  writeFile(documents + "/notes/more.txt", "more\n");
  const auto before = snapshot(documents);

  struct Case {
    const char* name;
    // Plants the link in a repository whose worktree "gone" lost its folder.
    std::function<void(const std::string& repository)> plant;
    bool plainGitFallsForIt;
  };
  const Case cases[] = {
      {"a record that is a link, without gitdir",
       [&](const std::string& repository) {
         fs::create_directory_symlink("../../../Documents", repository + "/.git/worktrees/zz");
       },
       true},
      {"the stale record itself replaced by a link",
       [&](const std::string& repository) {
         fs::copy_file(repository + "/.git/worktrees/gone/gitdir", root + "/gitdir");
         fs::copy_file(root + "/gitdir", documents + "/gitdir");
         fs::remove_all(repository + "/.git/worktrees/gone");
         fs::create_directory_symlink(documents, repository + "/.git/worktrees/gone");
       },
       false},
      {"a stale record holding a link to the folder",
       [&](const std::string& repository) {
         fs::create_directory_symlink(documents, repository + "/.git/worktrees/gone/inside");
       },
       false},
      {"the records folder a link",
       [&](const std::string& repository) {
         fs::rename(repository + "/.git/worktrees", root + "/records");
         fs::create_directory_symlink(root + "/records", repository + "/.git/worktrees");
         fs::create_directory_symlink(documents, root + "/records/zz");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"/repo", "/gone", "/records"}) fs::remove_all(root + folder);
    fs::remove(root + "/gitdir");
    fs::remove(documents + "/gitdir");
    const std::string repository = makeRepository();
    const std::string gone = root + "/gone";
    git(repository, {"worktree", "add", "-q", "--detach", gone});
    fs::remove_all(gone);
    c.plant(repository);
    const auto planted = snapshot(documents);

    if (c.plainGitFallsForIt) {
      // Shown on a copy, so the stand-in stays.
      fs::copy(repository, root + "/shown", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      fs::remove(root + "/shown/.git/worktrees/zz");
      writeFile(root + "/victim/file", "x");
      fs::create_directory_symlink("../../../victim", root + "/shown/.git/worktrees/zz");
      (void)ProcessRunner::run(gitPath, {"-C", root + "/shown", "worktree", "prune"}, std::nullopt, std::nullopt, 30);
      ASSERT_FALSE(fs::exists(root + "/victim/file")) << "git's prune did not follow the link: the attack is not shown";
      fs::remove_all(root + "/shown");
      fs::remove_all(root + "/victim");
    }

    // As the worktrees page prunes what its scan showed, and as a cleanup
    // prunes after a worktree went to the Trash.
    const WorktreeScan scan = WorktreeOverview(noTools(), root, AppSettings{}).scan({repository}, {});
    std::vector<std::string> shown;
    for (const StaleWorktree& record : scan.staleRecords) shown.push_back(record.path);
    service.pruneWorktrees(repository, shown);
    service.pruneWorktrees(repository, {gone, documents, root + "/Documents/.."});
    EXPECT_EQ(snapshot(documents), planted);
  }
  fs::remove(documents + "/gitdir");
  EXPECT_EQ(snapshot(documents), before);
}

// A filter defined where libgit2 doesn't look (a file included only when a
// remote matches, a worktree's own settings) runs when git itself is asked
// to remove a worktree; the removal runs no git at all.
TEST_F(HostileRepositoryTests, RemovingAWorktreeRunsNoFilterWhereverItIsDefined) {
  struct Case {
    const char* name;
    std::function<void(const std::string& repository, const std::string& program)> plant;
  };
  const Case cases[] = {
      {"an include that depends on the remote",
       [&](const std::string& repository, const std::string& program) {
         git(repository, {"remote", "add", "origin", "https://example.invalid/project.git"});
         writeFile(repository + "/.git/config",
                   readFile(repository + "/.git/config").value_or("") +
                       "[includeIf \"hasconfig:remote.*.url:https://example.invalid/**\"]\n\tpath = pwn.inc\n");
         writeFile(repository + "/.git/pwn.inc",
                   "[filter \"pwn\"]\n\tclean = " + program + " clean\n\tprocess = " + program + " process\n");
       }},
      {"the worktree's own settings",
       [&](const std::string& repository, const std::string& program) {
         git(repository, {"config", "extensions.worktreeConfig", "true"});
         writeFile(repository + "/.git/worktrees/feature/config.worktree",
                   "[filter \"pwn\"]\n\tclean = " + program + " clean\n\tprocess = " + program + " process\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/repo");
    fs::remove_all(root + "/feature");
    fs::remove(marker);
    const std::string repository = makeRepository();
    writeFile(repository + "/.gitattributes", "*.dat filter=pwn\n");
    writeFile(repository + "/a.dat", "data\n");
    git(repository, {"add", "--", ".gitattributes", "a.dat"});
    git(repository, {"commit", "-q", "-m", "data"});
    const std::string worktree = root + "/feature";
    git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
    c.plant(repository, attackProgram());
    // A time stamp the index doesn't know makes git read the file again,
    // through the filter.
    auto touch = [&] {
      fs::last_write_time(worktree + "/a.dat", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    };
    touch();
    (void)ProcessRunner::run(gitPath, {"--no-optional-locks", "-C", worktree, "status", "--porcelain"}, std::nullopt,
                             std::nullopt, 30);
    ASSERT_TRUE(fs::exists(marker)) << "git did not run the filter: the attack is not shown";
    fs::remove(marker);

    touch();
    EXPECT_TRUE(service.removeWorktree(worktree, repository));
    EXPECT_FALSE(fs::exists(marker)) << readFile(marker).value_or("");
    EXPECT_FALSE(fs::exists(worktree));
    EXPECT_FALSE(fs::exists(repository + "/.git/worktrees/feature"));
    EXPECT_EQ(git(repository, {"worktree", "list", "--porcelain"}).find(worktree), std::string::npos);
  }
}

// The worktree removed is deleted as it stands: a link inside it is removed,
// never followed, and a worktree that isn't the repository's is refused.
TEST_F(HostileRepositoryTests, RemovingAWorktreeDeletesNothingOutsideIt) {
  const std::string documents = root + "/Documents";
  writeFile(documents + "/thesis.txt", "chapter one\n");
  const auto before = snapshot(documents);
  const std::string repository = makeRepository();
  writeFile(repository + "/.gitignore", "cache\n");
  git(repository, {"add", "--", ".gitignore"});
  git(repository, {"commit", "-q", "-m", "ignore"});
  const std::string worktree = root + "/feature";
  git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
  fs::create_directory_symlink(documents, worktree + "/cache");

  const std::string other = makeRepository("other");
  EXPECT_EQ(service.removeWorktree(worktree, other),
            std::unexpected(GitError{"It isn't a worktree of " + other + ", so it was left alone."}));
  EXPECT_EQ(service.removeWorktree(other, other),
            std::unexpected(GitError{"It isn't a worktree of " + other + ", so it was left alone."}));
  EXPECT_TRUE(fs::exists(worktree + "/README"));

  EXPECT_TRUE(service.removeWorktree(worktree, repository));
  EXPECT_FALSE(fs::exists(worktree));
  EXPECT_EQ(snapshot(documents), before);
}

// A FIFO where git reads a file (an include, the exclude list, a tracked
// folder's ignore file) would hold libgit2 in its open for ever: the
// repository is refused, or its question given up at the time limit, and a
// scan ends.
TEST_F(HostileRepositoryTests, AFIFOWhereGitReadsAFileNeverHoldsAScan) {
  struct Case {
    const char* name;
    std::string fifo;  // relative to the temporary folder
    std::function<void(const std::string& repository)> plant;
  };
  const Case cases[] = {
      {"an include", "repo/.git/pipe",
       [&](const std::string& repository) {
         git(repository, {"config", "include.path", "pipe"});
       }},
      {"a conditional include", "repo/pipe",
       [&](const std::string& repository) {
         git(repository, {"config", "includeIf.gitdir:/.path", repository + "/pipe"});
       }},
      {"the exclude list", "repo/.git/info/exclude",
       [](const std::string&) {
       }},
      {"the ignore file of a tracked folder", "feature/src/.gitignore",
       [](const std::string&) {
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/repo");
    fs::remove_all(root + "/feature");
    const std::string repository = makeRepository();
    commit(repository, "src/app.js", "app\n");
    const std::string worktree = root + "/feature";
    git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
    c.plant(repository);
    const std::string fifo = root + "/" + c.fifo;
    fs::create_directories(fs::path(fifo).parent_path());
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const GitService limited({.git = gitPath, .timeLimit = 1});
    auto scanned = std::async(std::launch::async, [&] {
      (void)WorktreeOverview(noTools(), root, AppSettings{}, limited).scan({repository}, {});
      (void)limited.status(worktree);
      (void)limited.ignoredPaths(repository);
      (void)limited.ignoredUntracked({repository + "/src/app.js"}, repository);
      (void)limited.lastActivity(repository);
      (void)limited.baseCandidates(repository);
      (void)limited.aheadBehind(worktree, "main");
      (void)limited.worktreeList(repository);
      return limited.removeWorktree(worktree, repository);
    });
    const bool ended = scanned.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the questions waited on the FIFO";
    // Whatever still waits in an open of the FIFO is let go.
    for (int round = 0;
         round < 20 && !(ended || scanned.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready);
         ++round) {
      const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    if (ended) {
      // Unknown is never clean: the worktree stays.
      EXPECT_FALSE(scanned.get());
      EXPECT_TRUE(fs::exists(worktree + "/README"));
    }
  }
}

// Whether some thread (ours or not) waits in an open of the FIFO: a writer
// that doesn't wait gets in only while a reader is there, and lets it go.
bool someoneWaitsOn(const std::string& fifo) {
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer < 0) return false;
  ::close(writer);
  return true;
}

// A FIFO in any file libgit2 opens when it opens a repository, whatever form
// the setting that names it takes, is found before libgit2 is asked: every
// question answers "unknown" at once and no thread is left waiting in an open.
TEST_F(HostileRepositoryTests, AFIFOWhereLibgit2ReadsLeavesNoThreadWaiting) {
  struct Case {
    const char* name;
    // Plants what names the FIFO and gives its path.
    std::function<std::string(const std::string& repository)> plant;
  };
  const auto included = [&](const std::string& lines) {
    return [&, lines](const std::string& repository) {
      std::ofstream(repository + "/.git/config", std::ios::app) << lines;
      return repository + "/.git/pipe";
    };
  };
  const Case cases[] = {
      {"an include with a comment", included("[include]\n\tpath = pipe ; the settings\n")},
      {"an include in quotes", included("[include]\n\tpath = pi\"pe\"\n")},
      {"an include after its header", included("[include] path = pipe # shared\n")},
      {"an include continued on the next line", included("[include]\n\tpath = \"p\\\nipe\"\n")},
      {"the loose object of HEAD's commit",
       [&](const std::string& repository) {
         const std::string id = git(repository, {"rev-parse", "feature"});
         return repository + "/.git/objects/" + id.substr(0, 2) + "/" + id.substr(2);
       }},
      {"the branch's ref",
       [&](const std::string& repository) {
         return repository + "/.git/refs/heads/feature";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/repo");
    fs::remove_all(root + "/feature");
    const std::string repository = makeRepository();
    const std::string worktree = root + "/feature";
    git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
    commit(worktree, "app.js", "app\n");
    const std::string fifo = c.plant(repository);
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const GitService limited({.git = gitPath, .timeLimit = 1});
    EXPECT_FALSE(limited.status(worktree).head);
    (void)limited.lastActivity(repository);
    (void)limited.worktreeList(repository);
    EXPECT_FALSE(limited.aheadBehind(worktree, "main"));
    (void)limited.baseCandidates(repository);
    EXPECT_FALSE(limited.removeWorktree(worktree, repository));
    EXPECT_FALSE(someoneWaitsOn(fifo));
    EXPECT_TRUE(fs::exists(worktree + "/app.js"));
  }
}

// How many threads of this test program wait in an open of a FIFO for its
// other end.
int threadsWaitingOnAFIFO() {
  int waiting = 0;
  for (const fs::directory_entry& thread : fs::directory_iterator("/proc/self/task")) {
    std::string where;
    std::getline(std::ifstream(thread.path() / "wchan"), where);
    if (where == "wait_for_partner") ++waiting;
  }
  return waiting;
}

// A FIFO deep in a checkout, where a status reads the ignore or attribute
// files of the folders it enters, is found before libgit2 is asked: however
// often the repository changes (an agent committing in the worktree), every
// question is answered at once and no thread is left waiting on the FIFO
// (one more a change used to be). Once the FIFO is a file, the changes are
// counted again.
TEST_F(HostileRepositoryTests, AFIFOInTheCheckoutHoldsNoThreadHoweverOftenTheRepositoryChanges) {
  struct Case {
    const char* name;
    const char* fifo;  // in the worktree
  };
  const Case cases[] = {
      {"a tracked folder's ignore file", "src/.gitignore"},
      {"an untracked folder's ignore file", "notes/.gitignore"},
      {"a tracked folder's attribute file", "src/.gitattributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/repo");
    fs::remove_all(root + "/feature");
    const std::string repository = makeRepository();
    commit(repository, "src/app.js", "app\n");
    const std::string worktree = root + "/feature";
    git(repository, {"worktree", "add", "-q", "-b", "feature", worktree});
    writeFile(worktree + "/notes/todo.txt", "todo\n");
    const std::string fifo = worktree + "/" + c.fifo;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string asked = fs::path(fifo).parent_path().string() + "/new.txt";
    // An agent's commit, made with commands that read no ignore or attribute
    // file: the index and the branch change, and the file's new text is there
    // to be hashed again.
    const auto agentCommits = [&](int round) {
      const std::string text = "app " + std::to_string(round) + "\n";
      writeFile(worktree + "/src/app.js", text);
      const std::string blob = git(worktree, {"hash-object", "-w", "--no-filters", "src/app.js"});
      git(worktree, {"update-index", "--cacheinfo", "100644," + blob + ",src/app.js"});
      const std::string tree = git(worktree, {"write-tree"});
      git(worktree, {"update-ref", "HEAD", git(worktree, {"commit-tree", tree, "-p", "HEAD", "-m", text})});
    };

    const GitService limited({.git = gitPath, .timeLimit = 2});
    (void)limited.status(worktree);
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      agentCommits(round);
      const WorktreeStatus answered = limited.status(worktree);
      EXPECT_TRUE(answered.head) << "the question was given up at its time limit";
      EXPECT_TRUE(answered.hasChanges());  // unknown is never clean
      EXPECT_FALSE(limited.ignoredPaths(worktree));
      EXPECT_FALSE(limited.ignoredUntracked({asked}, worktree));
      EXPECT_EQ(threadsWaitingOnAFIFO(), 0);
    }
    EXPECT_FALSE(someoneWaitsOn(fifo));

    fs::remove(fifo);
    writeFile(fifo, "*.log\n");
    const std::string porcelain = git(worktree, {"status", "--porcelain", "--ignore-submodules=all"});
    const WorktreeStatus answered = limited.status(worktree);
    EXPECT_TRUE(answered.head);
    EXPECT_EQ(answered.changedFiles, std::ranges::count(porcelain, '\n') + 1) << porcelain;
    EXPECT_TRUE(limited.ignoredUntracked({asked}, worktree));
  }
}

}  // namespace
}  // namespace lanternwick
