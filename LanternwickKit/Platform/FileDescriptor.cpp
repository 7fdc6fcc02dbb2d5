#include "LanternwickKit/Platform/FileDescriptor.hpp"

#include <errno.h>
#include <unistd.h>

namespace lanternwick {

void FileDescriptor::reset() {
  // Never retried on EINTR: Linux has released the descriptor whatever close
  // returns, and a second close could hit one another thread just opened.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<void, SystemError> FileDescriptor::closeReportingError(std::string_view path) {
  if (fd_ < 0) return {};
  int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) return std::unexpected(systemError("close", path, errno));
  return {};
}

}  // namespace lanternwick
