/*
 * Checks how repositoryFolderUpToHome climbs from a folder to the nearest one that holds ".git",
 * going no higher than the home folder. One tree of folders serves all the cases, and each case
 * asks twice, because HomeRepository decides whether a repository at the home folder itself is an
 * answer. In these cases the two answers differ just for "dotfiles".
 */
#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;

TEST(RepositoryFolderTests, TheNearestRepositoryUpToTheHomeFolder) {
  // "<folder>/home" is the home folder, inside a repository of its own that
  // must never be seen from below; "<folder>/dotfiles" is a home folder that
  // is itself a repository.
  TemporaryFolder folder;
  const std::string home = folder / "home";
  const std::string dotfiles = folder / "dotfiles";
  fs::create_directories(folder / ".git");
  fs::create_directories(home + "/code/app/.git");
  fs::create_directories(home + "/code/app/src/deep");
  // A linked worktree has a ".git" file where a main checkout has a folder, and either one marks a
  // repository.
  writeTestFile(home + "/code/app-feature/.git", "gitdir: ../app/.git/worktrees/app-feature\n");
  fs::create_directories(home + "/code/app-feature/src");
  fs::create_directories(home + "/code/app/vendor/lib/.git");
  fs::create_directories(home + "/notes");
  fs::create_symlink("code/app", home + "/app-link");
  // Leads into the repository from outside. Climbing from "src-link/deep" as written passes
  // "src-link" and then the home folder, so "code/app" isn't met.
  fs::create_symlink("code/app/src", home + "/src-link");
  fs::create_directories(dotfiles + "/.git");
  fs::create_directories(dotfiles + "/notes");
  // Lies beside the home folder, so the climb doesn't meet it and goes on to the ".git" in the
  // temporary folder.
  fs::create_directories(folder / "elsewhere/tool");

  struct Case {
    const char* name;
    std::string folder;
    std::string home;
    std::optional<std::string> counted;  // HomeRepository::counts
    std::optional<std::string> ignored;  // HomeRepository::ignored
  };
  const std::string app = home + "/code/app";
  // The trailing slash matters because a home folder that isn't recognised would let the climb go
  // on to the repository above it. For "missing/deeper" the climb tries two folders that don't
  // exist before it reaches the app.
  const Case cases[] = {
      {"a \".git\" folder", app, home, app, app},
      {"below one", app + "/src/deep", home, app, app},
      {"a linked worktree's \".git\" file", home + "/code/app-feature/src", home, home + "/code/app-feature",
       home + "/code/app-feature"},
      {"a nested repository: the nearest wins", app + "/vendor/lib", home, app + "/vendor/lib", app + "/vendor/lib"},
      {"no repository: stops at the home folder, not its parent's", home + "/notes", home, std::nullopt, std::nullopt},
      {"the home folder itself", home, home, std::nullopt, std::nullopt},
      {"the home folder given with a trailing slash", home + "/notes", home + "/", std::nullopt, std::nullopt},
      {"a home folder that is a repository", dotfiles + "/notes", dotfiles, dotfiles, std::nullopt},
      {"that home folder itself", dotfiles, dotfiles, dotfiles, std::nullopt},
      {"a link to a repository, kept as written", home + "/app-link/src", home, home + "/app-link", home + "/app-link"},
      {"a link into a repository: the walk goes up the path as written", home + "/src-link/deep", home, std::nullopt,
       std::nullopt},
      {"missing folders are climbed through", app + "/missing/deeper", home, app, app},
      {"outside the home folder: up to the root", folder / "elsewhere/tool", home, folder.path(), folder.path()},
      {"the file-system root", "/", home, std::nullopt, std::nullopt},
      {"no folder", "", home, std::nullopt, std::nullopt},
      {"a NUL byte", app + std::string(1, '\0') + "/x", home, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is compared as text, so a path through a link has to come back with the link's
    // name and not its target.
    EXPECT_EQ(repositoryFolderUpToHome(c.folder, c.home, HomeRepository::counts), c.counted);
    EXPECT_EQ(repositoryFolderUpToHome(c.folder, c.home, HomeRepository::ignored), c.ignored);
  }
}

}  // namespace
}  // namespace lanternwick
