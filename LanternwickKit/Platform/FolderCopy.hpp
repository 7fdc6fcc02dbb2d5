#pragma once

// Copying a whole folder to a place where nothing is yet, safely for folders
// that other programs fill (a skill folder shared between agent tools):
//
// - symbolic links are recreated as links with the same target and never
//   followed, so a link to a key elsewhere in the home folder doesn't put a
//   copy of the key into another tool's folder; only the folder given itself
//   may be a link, to the folder being shared;
// - a link must stay inside the folder: an absolute link, or a relative one
//   that leads out of the folder (or may, through a ".." after a link), is
//   refused with the whole copy, as its target would be something else in
//   the copy's place;
// - a file over 16 MiB, or a folder holding more than 64 MiB, is refused: a
//   skill is text and small scripts, and a copy should never fill the disk;
// - holes in a sparse file stay holes;
// - FIFOs, sockets and devices are skipped: they are not content, and
//   opening a FIFO would hang;
// - set-user-id and set-group-id bits are never copied;
// - the copy is built in a hidden temporary sibling of the destination and
//   renamed into place only if nothing has appeared there meanwhile, so the
//   destination is either absent or the complete copy, and anything that
//   is there is never replaced (EEXIST).

#include <expected>
#include <string>

namespace lanternwick {

struct FolderCopyError {
  std::string message;  // "Could not copy <source> to <destination>: <reason>."
  int errorNumber = 0;  // EEXIST when something is at the destination
  std::string reason;   // the end of the message, for a caller's own sentence

  bool operator==(const FolderCopyError&) const = default;
};

// The largest file and the most content a copy takes.
constexpr long long largestCopiedFile = 16ll << 20;
constexpr long long largestCopiedFolder = 64ll << 20;

// The folder that is to hold `destination` must exist.
[[nodiscard]] std::expected<void, FolderCopyError> copyFolderWithoutReplacing(const std::string& source,
                                                                              const std::string& destination);

// The same into the entry `name` of the open folder `destinationFolder`,
// every step made in that folder whatever its path names meanwhile;
// `destination` names the copy in messages.
[[nodiscard]] std::expected<void, FolderCopyError> copyFolderWithoutReplacingAt(const std::string& source,
                                                                                int destinationFolder,
                                                                                const std::string& name,
                                                                                const std::string& destination);

}  // namespace lanternwick
