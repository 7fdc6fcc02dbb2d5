#include "LanternwickKit/Platform/ReadOnlyFile.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanternwick {

// Opened with O_NONBLOCK so that opening a FIFO with no writer returns at once;
// the type is then checked on the open descriptor, not on the path.
std::expected<ReadOnlyFile, FileError> ReadOnlyFile::open(const std::string& path) {
  std::expected<FileDescriptor, SystemError> opened = openAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened) return std::unexpected(systemError("read", path, opened.error().errorNumber));
  std::expected<struct stat, SystemError> info = statAt(opened->get(), "");
  if (!info) return std::unexpected(systemError("read", path, info.error().errorNumber));
  if (!S_ISREG(info->st_mode)) return std::unexpected(systemError("read", path, EINVAL, "Not a regular file"));
  return ReadOnlyFile(std::move(*opened));
}

std::size_t ReadOnlyFile::readAt(char* buffer, std::size_t size, off_t offset) const {
  while (true) {
    ssize_t count = ::pread(descriptor_.get(), buffer, size, offset);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return 0;
  }
}

}  // namespace lanternwick
