#pragma once

// The system calls the services make, each wrapped once: errno becomes a
// `SystemError` here, EINTR is retried here, and every descriptor opened here
// is close-on-exec, so a child started by another thread never inherits it.
//
// `folder` is a descriptor of an open folder, or AT_FDCWD for paths relative
// to the current folder (and for absolute paths). A path holding a NUL byte
// names nothing that can exist: it fails as missing, never cut short.

#include "LanternwickKit/Platform/FileDescriptor.hpp"
#include "LanternwickKit/Platform/SystemError.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lanternwick {

// Opens `path` with `flags` (O_CLOEXEC is always added).
[[nodiscard]] std::expected<FileDescriptor, SystemError> openAt(int folder, const std::string& path, int flags,
                                                                mode_t mode = 0);

// Opens an absolute folder path (O_PATH) one component at a time, following
// no link on the way: a link anywhere in it fails with ELOOP, a "." or ".."
// component with EINVAL. What is opened is the folder the path names as
// written, even when links are being swapped in meanwhile.
[[nodiscard]] std::expected<FileDescriptor, SystemError> openFolderWithoutLinks(const std::string& path);

// The same, making each missing folder on the way with `mode` (the umask
// applies); a folder another program makes meanwhile is used as found.
[[nodiscard]] std::expected<FileDescriptor, SystemError> openOrMakeFolderWithoutLinks(const std::string& path,
                                                                                      mode_t mode);

// Makes the folder `name` in `folder`; EEXIST when something is there.
[[nodiscard]] std::expected<void, SystemError> makeFolderAt(int folder, const std::string& name, mode_t mode);

// Removes the entry `name` of `folder`: a folder (empty) with AT_REMOVEDIR in
// `flags`, anything else without.
[[nodiscard]] std::expected<void, SystemError> removeAt(int folder, const std::string& name, int flags = 0);

// Renames `from` in `fromFolder` to `to` in `toFolder`, replacing what is
// at `to` in one step.
[[nodiscard]] std::expected<void, SystemError> renameAt(int fromFolder, const std::string& from, int toFolder,
                                                        const std::string& to);

// Renames `from` in `fromFolder` to `to` in `toFolder`, never replacing what
// is at `to` (EEXIST). Where the file system can't refuse in the rename
// itself, the name is first claimed with an empty file or folder of our own
// (made exclusively, so nobody else's can be it), which the rename then
// replaces.
[[nodiscard]] std::expected<void, SystemError> renameWithoutReplacingAt(int fromFolder, const std::string& from,
                                                                        int toFolder, const std::string& to);

// Everything left to read from `fd`, up to its end. More than `sizeLimit`
// bytes is an error (EFBIG) and nothing is kept: the reader stops one byte past
// the limit, so an endless source costs no more than the limit. `path` names
// the source in messages.
[[nodiscard]] std::expected<std::string, SystemError> readAll(int fd, std::size_t sizeLimit, std::string_view path);

// The whole content of a regular file, of at most `sizeLimit` bytes. The file
// is opened non-blocking and anything but a regular file is refused before a
// byte is read, so a FIFO can't hang the reader and a device (a link to
// /dev/zero) can't fill memory; a link is judged by what it points to.
[[nodiscard]] std::expected<std::string, SystemError> readFileAt(int folder, const std::string& path,
                                                                 std::size_t sizeLimit);

// The target of a symbolic link, as stored (not resolved).
[[nodiscard]] std::expected<std::string, SystemError> readLinkAt(int folder, const std::string& path);

// The absolute path `path` names with every link, "." and ".." resolved; the
// path must exist. Relative paths are read from the current folder.
[[nodiscard]] std::expected<std::string, SystemError> realPath(const std::string& path);

// `count` letters and digits from the system's random source, for the name
// of a temporary file or folder made exclusively (a clash is tried again).
std::string randomLetters(std::size_t count);

// Whether a text holds a NUL byte, which no path, argument or environment
// entry can carry: the system would read it cut short there.
bool holdsNul(std::string_view text);

// Whether something is at `path`, a link followed (a link whose target is gone
// counts as nothing). Builds no error text, so it is cheap in loops.
bool pathExists(const std::string& path);

// Whether a program listens on the unix stream socket at `path`. The connect
// never waits: a listener whose queue is full answers later, so it counts as
// there. A socket file nobody listens on any more (what a server that stopped
// without cleaning up leaves), one the user may not connect to, anything
// else at the path and a path too long for a socket address answer false.
bool unixSocketAnswers(const std::string& path);

// What is at `path`; with `followLinks` false a link is described itself. An
// empty path describes the open file or folder `folder` itself.
[[nodiscard]] std::expected<struct stat, SystemError> statAt(int folder, const std::string& path,
                                                             bool followLinks = true);

// The next batch of raw entries (struct dirent64) of an open folder into
// `buffer`; 0 at the end of the folder.
[[nodiscard]] std::expected<std::size_t, SystemError> readFolderEntries(int folder, std::span<char> buffer);

// Where an open file sits among the mounts: the id of its mount and whether it
// is that mount's root, each where the kernel tells (Linux 5.8 and later). A
// bind mount of a folder of the same file system has the device of the folder
// it sits in, so only these tell it apart.
struct MountPlace {
  std::optional<std::uint64_t> id;
  std::optional<bool> isRoot;
};
[[nodiscard]] std::expected<MountPlace, SystemError> mountPlaceOf(int fd);

// Calls `visit(name, type)` for each entry of an open folder but "." and "..",
// with the entry's d_type (DT_UNKNOWN where the file system doesn't tell).
// The entries are read straight from the descriptor, most folders in one
// call: a directory stream would cost a call more per folder. False when a
// read fails (the entries before it were visited).
template <typename Visit>
bool forEachFolderEntry(int folder, Visit&& visit) {
  alignas(dirent64) char buffer[16 * 1024];
  for (;;) {
    std::expected<std::size_t, SystemError> size = readFolderEntries(folder, buffer);
    if (!size) return false;
    if (*size == 0) return true;
    for (std::size_t offset = 0; offset < *size;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += item->d_reclen;
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      visit(name, item->d_type);
    }
  }
}

// One read of what `fd` has now (0 at its end). A non-blocking descriptor with
// nothing to read fails with EAGAIN.
[[nodiscard]] std::expected<std::size_t, SystemError> readSome(int fd, std::span<char> buffer);

// One write of as much of `bytes` as `fd` takes now. A write to a pipe whose
// reader is gone fails with EPIPE and never raises SIGPIPE, whatever the
// app's disposition of that signal.
[[nodiscard]] std::expected<std::size_t, SystemError> writeSome(int fd, std::string_view bytes);

// Writes all of `bytes` to a blocking descriptor; `path` names it in messages.
[[nodiscard]] std::expected<void, SystemError> writeAll(int fd, std::string_view bytes, std::string_view path);

// Hands the heap memory that is free back to the system, in every malloc
// arena. A check reads and parses on several threads, each allocating from
// an arena of its own; once it has freed a large block (a 20 MB
// ~/.claude.json), glibc serves blocks that size from those arenas rather
// than from fresh mappings, and each arena keeps what it freed: without
// this, a long-lived process grows by a file's worth per thread that ever
// parsed one. Nothing where the C library has no such call.
void returnFreeMemoryToSystem();

// `returnFreeMemoryToSystem`, but only when the heap holds more than it ever
// did at an earlier call: handing memory back costs a walk of every arena
// and faults on the next use, so a check that needed no more than the last
// ones leaves the heap as it is (at most the largest check's size).
void returnFreeMemoryIfHeapGrew();

}  // namespace lanternwick
