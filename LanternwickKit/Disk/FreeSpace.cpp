/*
 * Turns one statvfs call into a byte count held within int64_t, and compares such a count with a
 * threshold without overflowing; an unknown count is never low.
 */
#include "LanternwickKit/Disk/FreeSpace.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace lanternwick::FreeSpace {

std::optional<int64_t> available(const std::string& path) {
  // c_str() would end at the NUL, so a shorter path would be measured instead.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct statvfs info = {};
  int result = 0;
  do {
    result = ::statvfs(path.c_str(), &info);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return std::nullopt;
  // f_bavail counts in units of f_frsize; f_bsize stands in only when that is 0.
  const unsigned long long blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  const unsigned long long blocks = info.f_bavail;
  // Dividing the limit first tests for overflow before the product below can wrap.
  if (blockSize != 0 && blocks > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()) / blockSize) {
    return std::numeric_limits<int64_t>::max();
  }
  return static_cast<int64_t>(blocks * blockSize);
}

bool isLow(std::optional<int64_t> freeBytes, int64_t warningGB) {
  if (!freeBytes || warningGB < 1) return false;
  // Above 9 billion gigabytes the threshold is beyond any volume.
  if (warningGB > std::numeric_limits<int64_t>::max() / 1'000'000'000) return true;
  return *freeBytes < warningGB * 1'000'000'000;
}

}  // namespace lanternwick::FreeSpace
