/*
 * Wraps file, folder, pipe and socket calls so that a failure comes back as a SystemError built
 * from errno, or as a plain false where the question is yes or no. The folder walk and the
 * whole-file reader open through openAt, and both ways of reading whole content end in the same
 * bounded loop. Two atomics are the only state kept between calls: a counter for fallback names
 * and the largest heap size seen.
 */
#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <dirent.h>
#include <errno.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace lanternwick {

namespace {

// The message gives the limit, not the real size, which a reader that stopped one byte past the
// limit doesn't know.
SystemError tooLarge(std::string_view path, std::size_t sizeLimit) {
  return systemError("read", path, EFBIG, "The file is larger than " + std::to_string(sizeLimit) + " bytes");
}

// Reads on until `content` holds everything or one byte more than the limit.
std::expected<void, SystemError> readInto(std::string& content, int fd, std::size_t sizeLimit, std::string_view path) {
  char buffer[65536];
  for (;;) {
    // With a limit of 10 and 8 bytes held, room is 3: an eleventh byte proves the source too
    // large, while one of exactly 10 bytes next reads 0 and is accepted.
    std::size_t room = sizeLimit - std::min(sizeLimit, content.size()) + 1;
    ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("read", path, errno));
    }
    if (count == 0) return {};
    content.append(buffer, static_cast<std::size_t>(count));
    if (content.size() > sizeLimit) return std::unexpected(tooLarge(path, sizeLimit));
  }
}

}  // namespace

std::expected<std::string, SystemError> realPath(const std::string& path) {
  if (holdsNul(path)) return std::unexpected(systemError("resolve", path, ENOENT));
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free, not delete.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::unexpected(systemError("resolve", path, errno));
  return std::string(resolved.get());
}

bool unixSocketAnswers(const std::string& path) {
  sockaddr_un address{};
  // The path must be shorter than sun_path, so that the zeroed address still ends in a NUL after
  // the copy.
  if (path.empty() || path.size() >= sizeof address.sun_path || holdsNul(path)) return false;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  // EAGAIN is what a full queue gives on a non-blocking unix socket. The result is worked out
  // before `socket` is destroyed, so closing it can't change the errno read here.
  return errno == EAGAIN || errno == EINPROGRESS;
}

std::expected<FileDescriptor, SystemError> openAt(int folder, const std::string& path, int flags, mode_t mode) {
  if (holdsNul(path)) return std::unexpected(systemError("open", path, ENOENT));
  for (;;) {
    // The mode matters only when the flags can create a file; for a plain open the kernel ignores
    // it.
    int fd = ::openat(folder, path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return FileDescriptor(fd);
    if (errno != EINTR) return std::unexpected(systemError("open", path, errno));
  }
}

namespace {

// The folder walk of both openers; `makeMode` set makes what is missing.
std::expected<FileDescriptor, SystemError> openFolderChain(const std::string& path, std::optional<mode_t> makeMode) {
  if (path.empty() || path.front() != '/') return std::unexpected(systemError("open", path, EINVAL));
  // O_PATH asks for no read permission on the folders passed through. The descriptor returned
  // serves as a base for the *At calls, but its entries can't be listed through it.
  auto current = openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
  if (!current) return std::unexpected(systemError("open", path, current.error().errorNumber));
  std::string_view rest(path);
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) break;
    // "/a//b/" yields "a", then "b"; the last slash leaves nothing and ends the loop. A path of
    // "/" alone returns the root opened above.
    const std::size_t slash = rest.find('/');
    const std::string component(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
    if (component == "." || component == "..") return std::unexpected(systemError("open", path, EINVAL));
    // Each component is looked up in the folder already held open, never again from the root, so
    // renaming or swapping a parent during the walk can't lead it elsewhere.
    auto next = openAt(current->get(), component, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!next && next.error().errorNumber == ENOENT && makeMode) {
      // EEXIST means someone else made the entry since the first open. The second open below, with
      // the same flags, then decides whether it really is a folder and not a link or a file.
      if (::mkdirat(current->get(), component.c_str(), *makeMode) != 0 && errno != EEXIST) {
        return std::unexpected(systemError("make", path, errno));
      }
      next = openAt(current->get(), component, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    }
    if (!next) {
      int error = next.error().errorNumber;
      // With O_PATH a link is not refused by O_NOFOLLOW itself but by
      // O_DIRECTORY, as ENOTDIR: tell it apart from a file in the way.
      struct stat info = {};
      if (error == ENOTDIR && ::fstatat(current->get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        error = ELOOP;
      }
      return std::unexpected(systemError("open", path, error));
    }
    current = std::move(next);
  }
  return std::move(*current);
}

}  // namespace

std::expected<FileDescriptor, SystemError> openFolderWithoutLinks(const std::string& path) {
  return openFolderChain(path, std::nullopt);
}

// Folders made before a later component fails are left in place.
std::expected<FileDescriptor, SystemError> openOrMakeFolderWithoutLinks(const std::string& path, mode_t mode) {
  return openFolderChain(path, mode);
}

std::expected<void, SystemError> makeFolderAt(int folder, const std::string& name, mode_t mode) {
  if (holdsNul(name)) return std::unexpected(systemError("make", name, ENOENT));
  if (::mkdirat(folder, name.c_str(), mode) != 0) return std::unexpected(systemError("make", name, errno));
  return {};
}

std::expected<MountPlace, SystemError> mountPlaceOf(int fd) {
  struct statx info = {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) {
    return std::unexpected(systemError("look at", "an open file", errno));
  }
  MountPlace place;
  // The kernel sets a bit in stx_mask for each field it filled in; without this bit the id stays
  // empty rather than reading as mount 0.
  if ((info.stx_mask & STATX_MNT_ID) != 0) place.id = info.stx_mnt_id;
  // The attributes mask says which attribute bits the kernel knows. Without this test, a kernel
  // that can't tell would seem to answer "not a root".
  if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    place.isRoot = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  return place;
}

std::expected<void, SystemError> removeAt(int folder, const std::string& name, int flags) {
  if (holdsNul(name)) return std::unexpected(systemError("remove", name, ENOENT));
  if (::unlinkat(folder, name.c_str(), flags) != 0) return std::unexpected(systemError("remove", name, errno));
  return {};
}

std::string randomLetters(std::size_t count) {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string bytes(count, '\0');
  // A short count is treated like a failure, so no byte is left at its initial zero by a partial
  // fill.
  if (::getrandom(bytes.data(), count, 0) != static_cast<ssize_t>(count)) {
    // Without the random source the names still differ per call and process,
    // which is all an exclusive create needs.
    static std::atomic<unsigned> counter{0};
    unsigned seed = counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(::getpid());
    for (char& byte : bytes) {
      byte = static_cast<char>(seed);
      seed = seed * 1103515245u + 12345u;
    }
  }
  // The cast brings the byte into 0 to 255 before the remainder picks one of 62 letters: 200
  // leaves 14, which is "o".
  for (char& byte : bytes) byte = letters[static_cast<unsigned char>(byte) % letters.size()];
  return bytes;
}

std::expected<void, SystemError> renameAt(int fromFolder, const std::string& from, int toFolder,
                                          const std::string& to) {
  if (holdsNul(from) || holdsNul(to)) return std::unexpected(systemError("move", from, ENOENT));
  if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) != 0) {
    return std::unexpected(systemError("move", from, errno));
  }
  return {};
}

std::expected<void, SystemError> renameWithoutReplacingAt(int fromFolder, const std::string& from, int toFolder,
                                                          const std::string& to) {
  if (holdsNul(from) || holdsNul(to)) return std::unexpected(systemError("move", from, ENOENT));
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // These two errors can mean that the file system or the kernel lacks the no-replace flag; any
  // other, EEXIST included, is final. EINVAL also comes from moving a folder into itself: the
  // plain rename below then fails too, and the claim is removed.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(systemError("move", from, errno));
  struct stat info = {};
  // The entry's type decides which kind of claim to make. A link is looked at itself, as rename
  // moves the link and not its target, so it gets a file claim.
  if (::fstatat(fromFolder, from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(systemError("move", from, errno));
  }
  // A rename may replace an empty folder with a folder and a file with a
  // file, and the claim is ours alone: made exclusively, writable by nobody
  // else, so nothing of anyone else's is replaced.
  const bool folder = S_ISDIR(info.st_mode);
  if (folder) {
    // Like O_EXCL below, mkdirat fails with EEXIST whatever is at the name, a dangling link
    // included. This keeps the promise not to replace anything.
    if (::mkdirat(toFolder, to.c_str(), 0700) != 0) return std::unexpected(systemError("move", from, errno));
  } else {
    const int claim = ::openat(toFolder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0) return std::unexpected(systemError("move", from, errno));
    ::close(claim);
  }
  if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0) return {};
  // Saved first, because removing the claim may overwrite errno and the caller needs the reason
  // the rename failed.
  const int error = errno;
  ::unlinkat(toFolder, to.c_str(), folder ? AT_REMOVEDIR : 0);
  return std::unexpected(systemError("move", from, error));
}

std::expected<std::string, SystemError> readAll(int fd, std::size_t sizeLimit, std::string_view path) {
  std::string content;
  if (auto read = readInto(content, fd, sizeLimit, path); !read) return std::unexpected(read.error());
  return content;
}

std::expected<std::string, SystemError> readFileAt(int folder, const std::string& path, std::size_t sizeLimit) {
  // Non-blocking, so that opening a FIFO with no writer returns at once
  // instead of waiting for one; no controlling terminal from a tty either.
  auto fd = openAt(folder, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  // Wrapped again so that the message speaks of reading, the operation the caller asked for; the
  // error number is kept.
  if (!fd) return std::unexpected(systemError("read", path, fd.error().errorNumber));
  struct stat info = {};
  if (::fstat(fd->get(), &info) != 0) return std::unexpected(systemError("read", path, errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(systemError("read", path, EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(systemError("read", path, EINVAL, "Not a regular file"));
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  // Refuses a large file before reading it. The reported size is only a hint, since the file may
  // grow afterwards and files under /proc report 0, so readInto applies the limit again.
  if (size > sizeLimit) return std::unexpected(tooLarge(path, sizeLimit));
  std::string content;
  content.reserve(size);
  if (auto read = readInto(content, fd->get(), sizeLimit, path); !read) return std::unexpected(read.error());
  return content;
}

std::expected<std::string, SystemError> readLinkAt(int folder, const std::string& path) {
  if (holdsNul(path)) return std::unexpected(systemError("read the link", path, ENOENT));
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t count = ::readlinkat(folder, path.c_str(), buffer.data(), buffer.size());
    if (count < 0) return std::unexpected(systemError("read the link", path, errno));
    // readlinkat cuts a long target without an error, so only a count below the buffer's size
    // proves it complete. A 300-byte target fills 256, then fits in 512; doubling ends at 65536.
    if (static_cast<std::size_t>(count) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(count));
      return buffer;
    }
    // A full buffer may hold a cut target: try again with more room.
    if (buffer.size() >= 65536) return std::unexpected(systemError("read the link", path, ENAMETOOLONG));
    buffer.resize(buffer.size() * 2);
  }
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool pathExists(const std::string& path) {
  struct stat info = {};
  // The NUL test comes first, since stat would see only the part before it. Any stat failure, such
  // as a folder that may not be searched, also counts as nothing there.
  return !holdsNul(path) && ::stat(path.c_str(), &info) == 0;
}

std::expected<struct stat, SystemError> statAt(int folder, const std::string& path, bool followLinks) {
  if (holdsNul(path)) return std::unexpected(systemError("look at", path, ENOENT));
  struct stat info = {};
  if (path.empty()) {
    // fstat is the cheaper call on older kernels, where an empty path is still
    // walked as a path.
    if (::fstat(folder, &info) != 0) return std::unexpected(systemError("look at", "an open file", errno));
    return info;
  }
  // The flag concerns only the last component; links earlier in the path are followed either way.
  if (::fstatat(folder, path.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(systemError("look at", path, errno));
  }
  return info;
}

std::expected<std::size_t, SystemError> readFolderEntries(int folder, std::span<char> buffer) {
  for (;;) {
    // The descriptor must be open for reading: one opened with O_PATH fails with EBADF. The kernel
    // keeps the position in the open file, so each call continues after the last batch.
    ssize_t count = ::getdents64(folder, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::unexpected(systemError("list", "the folder", errno));
  }
}

std::expected<std::size_t, SystemError> readSome(int fd, std::span<char> buffer) {
  for (;;) {
    ssize_t count = ::read(fd, buffer.data(), buffer.size());
    // An empty buffer also gives 0, which a caller would take for the end.
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::unexpected(systemError("read from", "a pipe", errno));
  }
}

std::expected<std::size_t, SystemError> writeSome(int fd, std::string_view bytes) {
  // SIGPIPE is held back for this thread while it writes; one the write
  // raised is taken off again, so neither the app nor another thread sees it.
  sigset_t pipeSignal, old, pending;
  ::sigemptyset(&pipeSignal);
  ::sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ::sigpending(&pending);
  // Standard signals don't queue, so a SIGPIPE raised by the write merges with one already
  // waiting. That earlier one isn't ours to take off, hence the check before writing.
  const bool alreadyPending = ::sigismember(&pending, SIGPIPE) == 1;
  ssize_t count;
  do count = ::write(fd, bytes.data(), bytes.size());
  while (count < 0 && errno == EINTR);
  // Kept because sigtimedwait below sets errno too.
  const int error = errno;
  if (count < 0 && error == EPIPE && !alreadyPending) {
    timespec none = {0, 0};
    // The zero timeout takes a waiting signal at once or fails with EAGAIN; only an interrupted
    // call is repeated. This must happen before the old mask returns, or the signal would be
    // delivered then.
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (count < 0) return std::unexpected(systemError("write to", "a pipe", error));
  return static_cast<std::size_t>(count);
}

std::expected<void, SystemError> writeAll(int fd, std::string_view bytes, std::string_view path) {
  while (!bytes.empty()) {
    // Unlike writeSome, this doesn't hold SIGPIPE back, so on a pipe it relies on the process
    // ignoring that signal. After an error, the bytes already taken stay written and their count
    // isn't reported.
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("write", path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void returnFreeMemoryToSystem() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void returnFreeMemoryIfHeapGrew() {
#if defined(__GLIBC__)
  static std::atomic<std::size_t> largest{0};
  // Bytes the arenas took from the system, whether in use or free.
  const std::size_t held = ::mallinfo2().arena;
  std::size_t seen = largest.load();
  // A failed exchange reloads `seen`, so the loop ends when this thread has raised the record or
  // another has set one at least as high.
  while (held > seen && !largest.compare_exchange_weak(seen, held)) {
  }
  // A successful exchange leaves the old record in `seen`. With a record of 50 MB and 70 MB held,
  // 70 > 50 trims; a later call holding 60 MB skips the loop and trims nothing.
  if (held > seen) returnFreeMemoryToSystem();
#endif
}

}  // namespace lanternwick
