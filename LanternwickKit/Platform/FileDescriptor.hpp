#pragma once

// The owner of one open file descriptor: closes it when it goes out of scope.
// Movable, never copied; a moved-from owner holds nothing, so a descriptor is
// closed exactly once whoever ends up with it.

#include "LanternwickKit/Platform/SystemError.hpp"

#include <expected>
#include <string_view>
#include <utility>

namespace lanternwick {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd < 0 ? -1 : fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Hands the descriptor over; the owner holds nothing afterwards.
  int release() { return std::exchange(fd_, -1); }

  // Closes now (if open), ignoring the result.
  void reset();

  // Closes now and reports the error of close: a delayed write error of some
  // file systems shows up only here. `path` names the file in the message.
  [[nodiscard]] std::expected<void, SystemError> closeReportingError(std::string_view path);

 private:
  int fd_ = -1;
};

}  // namespace lanternwick
