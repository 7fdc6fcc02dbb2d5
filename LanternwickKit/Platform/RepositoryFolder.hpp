#pragma once

// The repository a path lies in, found by walking up from it: the one walk
// every service that asks shares, so each stops at the same places.

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// Whether a home folder that is itself a repository (a dotfiles repository)
// is an answer: it is for what git says of a file there, never for a project.
enum class HomeRepository { counts, ignored };

// Stops at the home folder (never looking above it) and below the file-system root.
//
// The nearest folder at or above `folder` holding a ".git" (a folder, or the
// file of a linked worktree or a submodule; a link is followed, as git
// follows it). For a folder inside `home` the walk ends at `home`, which is
// tested only when `homeRepository` counts it; for one outside, at the
// folder below "/": "/" itself is never an answer. The walk goes up the path
// as written, so a link in it stays in the answer and a folder reached
// through a link is never left for the link's real place; missing folders are
// climbed through. Nothing for an empty folder or one holding a NUL byte.
std::optional<std::string> repositoryFolderUpToHome(std::string_view folder, std::string_view home,
                                                    HomeRepository homeRepository);

}  // namespace lanternwick
