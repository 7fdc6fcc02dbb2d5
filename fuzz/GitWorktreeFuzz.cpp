// Feeds arbitrary bytes to the readers of what git leaves and prints about
// worktrees: "git worktree list --porcelain -z" (a repository's own folder
// names are in it) and a worktree's ".git" file. Beyond not crashing, it
// checks that the list written back in porcelain form reads back the same
// records, that only the first record is the main worktree, and that a ".git"
// file's git directory is absolute and folded (no ".", "..", or empty piece),
// with its main repository the text before "/.git/worktrees/".

#include "LanternwickKit/System/GitService.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzFiles.hpp"
#include "fuzz/FuzzText.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

std::string porcelain(const std::vector<GitService::ListedWorktree>& worktrees) {
  std::string text;
  auto field = [&text](std::string_view line) {
    text += line;
    text += '\0';
  };
  for (const GitService::ListedWorktree& worktree : worktrees) {
    field("worktree " + worktree.path);
    field("HEAD 0123456789012345678901234567890123456789");
    if (worktree.branch) {
      field("branch refs/heads/" + *worktree.branch);
    } else {
      field("detached");
    }
    if (worktree.isLocked) field("locked");
    if (worktree.prunableReason) field("prunable " + *worktree.prunableReason);
    field("");
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<GitService::ListedWorktree> listed = GitService::parseWorktreeList(text);
  for (std::size_t index = 0; index < listed.size(); ++index) check(listed[index].isMain == (index == 0));
  check(GitService::parseWorktreeList(porcelain(listed)) == listed);

  if (auto repository = repositoryOfWorktreeGitDir(text)) {
    check(text.starts_with(*repository));
    check(text.substr(repository->size()).starts_with("/.git/worktrees/"));
  }

  // The file reader only for inputs that look like one: a file write per input is slow.
  if (text.find("gitdir: ") == std::string_view::npos) return 0;
  const ScratchFolder& scratch = scratchFolder();
  scratch.clear();
  scratch.write("worktree/.git", text);
  if (auto gitDir = GitService::resolveGitDir(scratch.path() + "/worktree")) {
    check(isNormalAbsolutePath(*gitDir));
    if (auto repository = repositoryOfWorktreeGitDir(*gitDir))
      check(gitDir->starts_with(*repository + "/.git/worktrees/"));
  }
  return 0;
}
