#pragma once

// Copying a whole folder to a place where nothing is yet, safely for folders
// that other programs fill (a skill folder shared between agent tools):
//
// - symbolic links are recreated as links with the same target and never
//   followed, so a link to a key elsewhere in the home folder doesn't put a
//   copy of the key into another tool's folder; only the folder given itself
//   may be a link, to the folder being shared;
// - FIFOs, sockets and devices are skipped: they are not content, and
//   opening a FIFO would hang;
// - set-user-id and set-group-id bits are never copied;
// - the copy is built in a hidden temporary sibling of the destination and
//   renamed into place only if nothing has appeared there meanwhile, so the
//   destination is either absent or the complete copy, and anything that
//   is there is never replaced (EEXIST).

#include "LanternwickKit/Platform/Files.hpp"

#include <expected>
#include <string>

namespace lanternwick {

// The folder that is to hold `destination` must exist.
[[nodiscard]] std::expected<void, FileError> copyFolderWithoutReplacing(const std::string& source,
                                                                        const std::string& destination);

}  // namespace lanternwick
