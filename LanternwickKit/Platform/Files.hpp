#pragma once

// Reading and writing the files the system owns or changes for the user.
//
// Every state file goes through `writeStateFileAtomically` and every rewrite
// of a user's file through `writeUserFileAtomically`: a reader (another program, or the app after a crash)
// sees either the old content or the new one, never a half-written file.

#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/SystemError.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// One sentence naming the path and the reason, and the error number.
using FileError = SystemError;

// State folders may hold copies of configuration files that carry API keys:
// only the user may enter them or read what they hold.
inline constexpr mode_t stateFolderMode = 0700;
inline constexpr mode_t stateFileMode = 0600;

// More than any file the system reads whole should hold; larger files are
// refused rather than read into memory.
inline constexpr std::size_t defaultReadLimit = 64 * 1024 * 1024;

// The whole content of a regular file (a link is followed) of at most
// `sizeLimit` bytes. A folder, a FIFO, a device or a socket is refused
// without waiting and without reading a byte.
[[nodiscard]] std::expected<std::string, FileError> readFile(const std::string& path,
                                                             std::size_t sizeLimit = defaultReadLimit);

// Creates the folder and any missing folder above it, each created one with
// mode 0700. A folder that already exists is left as it is.
[[nodiscard]] std::expected<void, FileError> createFolders(const std::string& path);

// The state folder (or a folder inside it), created when missing.
[[nodiscard]] std::expected<std::string, FileError> makeStateFolder(std::string_view subfolder = {});
// The cache folder (or a folder inside it), created when missing.
[[nodiscard]] std::expected<std::string, FileError> makeCacheFolder(std::string_view subfolder = {});

// Replaces the file's content in one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, get the mode (and, where permitted, the
// owner) of the file they replace, or `newFileMode` for a new file, and are
// renamed over it; then the folder is flushed so the rename survives a crash.
// On any failure the old content stays in place and no temporary file is left.
// A symbolic link is followed: the file it points to is replaced and the link
// kept, so configuration kept in a dotfiles repository stays linked. Works
// for names up to the file system's limit: the temporary file's name is cut
// to fit.
[[nodiscard]] std::expected<void, FileError> writeFileAtomically(const std::string& path, std::string_view contents,
                                                                 mode_t newFileMode = stateFileMode);

// Writes one of the app's own state or cache files as `writeFileAtomically`
// does, except that the new file is always 0600 and a symbolic link (or
// anything but a regular file) in its place is refused with a sentence and
// left as it is: a state file is never written through a link someone planted.
[[nodiscard]] std::expected<void, FileError> writeStateFileAtomically(const std::string& path,
                                                                      std::string_view contents);

// True when the file (a link followed) exists and its owner has no write
// permission: the user made it read-only, and the app never rewrites it.
bool isReadOnlyForOwner(const std::string& path);

// "<path> is read-only, so Lanternwick left it alone."
std::string readOnlySentence(std::string_view path);

// Rewrites a file of the user's (a configuration file, a .gitignore) with
// `writeFileAtomically`, but never a file the user made read-only (refused
// with `readOnlySentence`, error number EACCES), and never by replacing a
// symbolic link: a link whose target is missing gets the target created
// (when the target's folder exists; otherwise the write fails).
[[nodiscard]] std::expected<void, FileError> writeUserFileAtomically(const std::string& path, std::string_view contents,
                                                                     mode_t newFileMode = stateFileMode);

// The error number of a refusal to write a project's file through a link that
// leaves the project or points nowhere. rename never fails with it here (the
// temporary file is a sibling), so a caller can tell the refusal, whose
// message is the sentence to show, from a failed write.
inline constexpr int leavesProjectErrorNumber = EXDEV;

// Where a write to `path`, a file of the project at `projectRoot`, lands once
// every link on the way is followed: the path with links resolved, missing
// folders and the file's name kept as written. A project is not the user's
// to trust, so a link it committed may not carry the write out of it:
// refused, with a sentence naming where the link points, when that place is
// outside the resolved project folder, and when the file is a dangling link
// (its target is never created, inside the project or out).
[[nodiscard]] std::expected<std::string, FileError> projectWriteDestination(const std::string& path,
                                                                            const std::string& projectRoot);

// Which folder a path named when it was opened: its device and inode.
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FolderIdentity&) const = default;
};

// How a walk into a project reaches the project folder itself.
struct ProjectWalk {
  // The project folder's identity when a copy of the file was saved: the
  // folder the project's path opens is taken as the project when it is that
  // one.
  std::optional<FolderIdentity> savedIdentity;
  // For a project folder told from a path (or saved without its identity):
  // unless `savedIdentity` names the folder the project's path opens, the
  // project folder is reached from the home folder (or from "/" for one
  // outside it), every folder on the way opened without following a link,
  // so a project can't turn a folder of its own above a place it marked as
  // a project into a link out of it. A link on the way is refused with
  // `leavesProjectErrorNumber`. Without it, only the project folder itself
  // is opened without following a link, and a `savedIdentity` it doesn't
  // have is refused.
  bool fromHomeFolder = false;
  // For tests: called with a folder's name after the walk looked at it and
  // before it opens it, the moment a swap for a link must be met.
  std::function<void(const std::string& name)> betweenLookAndOpen;
};

// Where a write into a project lands: the open folder that is to hold the
// entry, its name in it, what is there now (nothing for a new entry), and
// the identity of the project folder the walk started from.
struct ProjectPlace {
  FileDescriptor folder;
  std::string name;
  std::optional<struct stat> existing;
  FolderIdentity projectIdentity;
};

// Opens the folder that is to hold `path`, an entry of the project at
// `projectRoot`, one component at a time from the project folder, each
// opened without following a link, so that what the path names can't change
// between a look and the write: a folder swapped for a link meanwhile is met
// as a link. A link on the way (the entry itself included) is read and
// followed by the same walk only while it stays inside the project (a ".."
// never climbs above the project folder, an absolute target must name a place
// in it); one leading out, and a dangling one, are refused with error number
// `leavesProjectErrorNumber` and a sentence. The project folder being a link
// itself is refused the same way, and so is one `walk` doesn't accept.
// Missing folders are made 0700. An entry that is there and isn't a regular
// file fails (EISDIR for a folder).
[[nodiscard]] std::expected<ProjectPlace, FileError> openProjectPlace(const std::string& path,
                                                                      const std::string& projectRoot,
                                                                      const ProjectWalk& walk = {});

// A project's file read through the same walk as `openProjectPlace`, which
// makes no folder here: what it holds (at most `sizeLimit` bytes) and the
// identity of the project folder the walk started from. The file must be the
// one the walk reached (same device and inode), so a folder swapped for a
// link meanwhile can't hand over another file's text. A missing file or
// folder fails with ENOENT.
struct ProjectFileText {
  std::string text;
  FolderIdentity projectIdentity;
};
[[nodiscard]] std::expected<ProjectFileText, FileError> readProjectFile(const std::string& path,
                                                                        const std::string& projectRoot,
                                                                        const ProjectWalk& walk = {},
                                                                        std::size_t sizeLimit = defaultReadLimit);

// `writeUserFileAtomically` for a file of a project, safe against a project
// that changes its folders meanwhile (an agent swapping its folder for a link
// to the user's own while the app writes): the project folder, opened without
// following a link, and every folder below it are opened one by one from the
// one before, and the temporary file is made and renamed in the last one
// opened (`openProjectPlace`), so nothing is ever written outside the
// project, whatever the path names by then; a link the project committed is
// kept. A read-only file is refused with `readOnlySentence` (EACCES); an
// existing file keeps its mode, and a new one gets 0666 less the umask, the
// mode an editor would give it.
[[nodiscard]] std::expected<void, FileError> writeProjectFileAtomically(const std::string& path,
                                                                        std::string_view contents,
                                                                        const std::string& projectRoot,
                                                                        const ProjectWalk& walk = {});

// The project folder a write to `path` must stay inside, told from the path
// alone, for a caller that was handed only a path (a saved version): nothing
// for a file of the user's own, one directly in the home folder, below a
// hidden folder of it ("~/.claude", "~/.config") or in the configuration home,
// where a link into a dotfiles folder is the user's choice; otherwise the
// nearest folder above it holding ".git" (`repositoryFolderUpToHome`, a
// dotfiles repository ignored), or else its own folder, climbing out
// of hidden folders (".claude", ".cursor"): an agent's folder is never taken
// as a project of its own.
std::optional<std::string> projectFolderHolding(const std::string& path);

// Refuses (error number `leavesProjectErrorNumber`, with a sentence) a write
// to `path`, a file of the project at `projectRoot`, when the project folder
// itself or any folder between it and the file is a symbolic link now: a
// project may swap its agent folder for a link into the user's own after a
// copy was saved. The folders are opened one by one without following a
// link; missing ones pass (the write makes them). The file itself is
// `projectWriteDestination`'s to judge.
[[nodiscard]] std::expected<void, FileError> refuseLinkedProjectFolders(const std::string& path,
                                                                        const std::string& projectRoot);

// The path with symbolic links, "." and ".." resolved (realpath), or the
// path as given when that can't be done (it is missing, or holds a NUL).
std::string canonicalPath(const std::string& path);

}  // namespace lanternwick
