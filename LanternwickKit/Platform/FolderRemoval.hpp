#pragma once

// Removing a folder and everything in it for good, where the folder lies in
// a tree someone else controls (a repository's records, a worktree): every
// entry is reached through the descriptor of the folder that holds it, a link
// is removed as a link and never followed, and nothing below the folder on
// another mount (another file system, or a bind mount of the same one) is
// stepped into.

#include "LanternwickKit/Platform/SystemError.hpp"

#include <expected>
#include <string>

namespace lanternwick {

// Removes the folder `name` of the open folder `parent` with all it holds.
// Fails with ENOTDIR when `name` is not a real folder (a link to one
// included), with EXDEV when a folder inside it is another mount's, and
// with ELOOP past 256 levels; what was removed before a failure stays removed.
// A folder of the caller's own that forbids writing is made writable first.
[[nodiscard]] std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name);

// The same for the folder `folder` is open on (for reading), which the caller
// has checked: it is emptied through that descriptor, and only while `name`
// of `parent` still is that folder, so a folder put in its place after the
// check is never touched. Fails with ENOTDIR, having removed nothing, when
// `name` is another folder (or none) when it starts, and with ENOTDIR too
// when the emptied folder is no longer at `name` at the end.
[[nodiscard]] std::expected<void, SystemError> removeFolderAt(int parent, const std::string& name, int folder);

}  // namespace lanternwick
