#pragma once

// Removing a folder and everything in it for good, where the folder lies in
// a tree someone else controls (a repository's records, a worktree): every
// entry is reached through the descriptor of the folder that holds it, a link
// is removed as a link and never followed, and nothing below the folder on
// another file system (a mount point) is stepped into.

#include "LanternwickKit/Platform/SystemError.hpp"

#include <expected>
#include <string>

namespace lanternwick {

// Removes the folder `name` of the open folder `parent` with all it holds.
// Fails with ENOTDIR when `name` is not a real folder (a link to one
// included), with EXDEV when a folder inside it is another file system's, and
// with ELOOP past 256 levels; what was removed before a failure stays removed.
// A folder of the caller's own that forbids writing is made writable first.
[[nodiscard]] std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name);

}  // namespace lanternwick
