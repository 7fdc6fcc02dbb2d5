/*
 * Opens regular files and reads their bytes, reporting a refused open as a `FileError` that names
 * the path. `readSmallRegularFile` and `ReadOnlyFile::open` both go through `openRegularFile`,
 * which returns a bare descriptor; each wraps it in a `ReadOnlyFile` at once, and that object then
 * closes it.
 */
#include "LanternwickKit/Sessions/SessionFiles.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lanternwick {
namespace {

FileError errorFor(const std::string& path, int errorNumber) {
  return FileError{"Couldn't read " + path + ": " + errorText(errorNumber) + ".", errorNumber};
}

// Opened with O_NONBLOCK so that opening a FIFO with no writer returns at once;
// the type is then checked on the open descriptor, not on the path.
std::expected<int, FileError> openRegularFile(const std::string& path, struct stat& info) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return std::unexpected(errorFor(path, errno));
  if (::fstat(descriptor, &info) != 0) {
    // Saved first, because `close` may overwrite `errno`.
    int error = errno;
    ::close(descriptor);
    return std::unexpected(errorFor(path, error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return std::unexpected(FileError{"Couldn't read " + path + ": it isn't a regular file.", EINVAL});
  }
  return descriptor;
}

}  // namespace

std::expected<std::string, FileError> readSmallRegularFile(const std::string& path, std::size_t limit) {
  struct stat info = {};
  std::expected<int, FileError> opened = openRegularFile(path, info);
  if (!opened) return std::unexpected(opened.error());
  // Takes ownership before the size checks, so each early return below closes the descriptor.
  ReadOnlyFile file(*opened);
  auto tooLarge = [&] {
    return std::unexpected(FileError{"Couldn't read " + path + ": it is larger than " + std::to_string(limit) + " bytes.",
                                     EFBIG});
  };
  // A file already too large is refused before the buffer is allocated.
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > limit) return tooLarge();
  // The file may grow while it is read: one byte past the limit tells.
  std::string content(limit + 1, '\0');
  std::size_t length = 0;
  // One read may return less than asked, so reading goes on until the end or a full buffer. With a
  // limit of 100 the buffer holds 101 bytes: a file that grows to 150 meanwhile fills it, and a
  // length of 101 is refused.
  while (length < content.size()) {
    std::size_t count = file.readAt(content.data() + length, content.size() - length, static_cast<off_t>(length));
    if (count == 0) break;
    length += count;
  }
  if (length > limit) return tooLarge();
  content.resize(length);
  return content;
}

std::expected<ReadOnlyFile, FileError> ReadOnlyFile::open(const std::string& path) {
  struct stat info = {};
  std::expected<int, FileError> opened = openRegularFile(path, info);
  if (!opened) return std::unexpected(opened.error());
  return ReadOnlyFile(*opened);
}

// The source is left with -1, so its destructor closes nothing.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

// Swapping hands the old descriptor to `other`, which closes it when destroyed; assigning an
// object to itself changes nothing.
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t ReadOnlyFile::readAt(char* buffer, std::size_t size, off_t offset) const {
  while (true) {
    ssize_t count = ::pread(descriptor_, buffer, size, offset);
    if (count >= 0) return static_cast<std::size_t>(count);
    // A read interrupted by a signal is tried again.
    if (errno != EINTR) return 0;
  }
}

}  // namespace lanternwick
