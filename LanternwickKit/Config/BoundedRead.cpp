/*
 * Reads a regular file into memory under a size limit, checking type and size twice: by path
 * before opening, and on the open descriptor after. The measured size only sets the first buffer;
 * the read loop enforces the limit on the bytes that really arrive. Every refusal is a
 * `FileError`, with the system's error number when a call failed and 0 when a check here said no.
 */
#include "LanternwickKit/Config/BoundedRead.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace lanternwick {

namespace {

FileError because(std::string sentence, int errorNumber = 0) { return FileError{std::move(sentence), errorNumber}; }

// `what` completes "It can't be ...", so callers pass a participle such as "opened"; the
// missing-file and permission sentences don't use it.
FileError systemError(std::string_view what, int errorNumber) {
  if (errorNumber == ENOENT) return because("It no longer exists.", errorNumber);
  if (errorNumber == EACCES || errorNumber == EPERM) return because("You don't have permission to read it.", errorNumber);
  return because("It can't be " + std::string(what) + ": " + errorText(errorNumber) + ".", errorNumber);
}

// Why something that is not a regular file can't be read as one.
std::optional<FileError> notARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return because("It is a folder, not a file.");
  if (S_ISFIFO(mode)) return because("It is a named pipe, not a file.");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return because("It is a device, not a file.");
  if (S_ISSOCK(mode)) return because("It is a socket, not a file.");
  return because("It is not a regular file.");
}

// Only whole mebibytes are shortened: 1048576 gives "1 MiB", 1048577 gives "1048577 bytes".
FileError tooLarge(std::uint64_t limit) {
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  std::string size = limit >= mebibyte && limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MiB"
                                                                 : std::to_string(limit) + " bytes";
  return because("It is larger than " + size + ", the most that is read of a file.");
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number a second time, by when it may belong to another
  // file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::expected<std::string, FileError> readBounded(const std::string& path, std::uint64_t limit) {
  // `c_str()` is read up to the first NUL, so the calls below would act on a shorter path than the
  // one asked for.
  if (path.find('\0') != std::string::npos) return std::unexpected(because("Its name can't be passed to the system."));

  // Looked at before opening: opening a device can have effects of its own.
  struct stat before = {};
  if (::stat(path.c_str(), &before) != 0) return std::unexpected(systemError("looked at", errno));
  if (auto refusal = notARegularFile(before.st_mode)) return std::unexpected(*refusal);
  if (static_cast<std::uint64_t>(before.st_size) > limit) return std::unexpected(tooLarge(limit));

  int fd = -1;
  do {
    // `O_NONBLOCK` lets the open return at once if a pipe has taken the file's place, and
    // `O_NOCTTY` keeps a terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(systemError("opened", errno));
  Descriptor file(fd);

  // What was opened may have been swapped in after the look above.
  struct stat opened = {};
  if (::fstat(file.get(), &opened) != 0) return std::unexpected(systemError("looked at", errno));
  if (auto refusal = notARegularFile(opened.st_mode)) return std::unexpected(*refusal);
  if (static_cast<std::uint64_t>(opened.st_size) > limit) return std::unexpected(tooLarge(limit));

  std::string contents;
  // The spare byte lets an unchanged file end without growing the buffer: 10 bytes get room for
  // 11, and the next read asks for 1 more and gets 0.
  contents.resize(static_cast<std::size_t>(opened.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == contents.size()) {
      // A full buffer beyond the limit proves the file too large. Otherwise the new size must
      // exceed `filled`, since a read of 0 bytes would look like the end of the file. With a limit
      // of 10000, a buffer of 11 grows to 4118, then to 10001.
      if (filled > limit) return std::unexpected(tooLarge(limit));
      // The file grew since it was measured: read on, but no further than one
      // byte past the limit.
      contents.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, filled * 2 + 4096)));
    }
    ssize_t count = ::read(file.get(), contents.data() + filled, contents.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("read", errno));
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > limit) return std::unexpected(tooLarge(limit));
  // Cuts off the unfilled tail, so a file that shrank after it was measured comes back at the
  // length really read.
  contents.resize(filled);
  return contents;
}

}  // namespace lanternwick
