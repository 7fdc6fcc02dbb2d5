#pragma once

// Free bytes on the volume that holds a path, and the low-space rule.
//
// Read with statvfs: the blocks an unprivileged user may still fill. Linux
// keeps no purgeable space that could be counted on top, and on btrfs the
// figure is the file system's own estimate (compression, snapshots and its
// metadata make the real room differ).

#include <cstdint>
#include <optional>
#include <string>

namespace lanternwick::FreeSpace {

// Free bytes of the volume holding `path`, or nothing when it cannot be read.
std::optional<int64_t> available(const std::string& path);

// True exactly when the free bytes are known, `warningGB` is at least 1, and
// the free bytes are below `warningGB` decimal gigabytes.
bool isLow(std::optional<int64_t> freeBytes, int64_t warningGB);

}  // namespace lanternwick::FreeSpace
