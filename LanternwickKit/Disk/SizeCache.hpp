#pragma once

// Folder sizes kept between scans: one measured size per path with the
// folder's signature at the time, measured again only when the signature
// changed or the path was invalidated. Kept in "sizes-2.json" in the cache
// folder as {"<path>": {"signature": "...", "bytes": 734003200}, ...}.
//
// One instance lives as long as the app; the scan asks it from several
// threads at once. The lock is never held while listing, walking or writing.

#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace lanternwick {

class SizeCache {
 public:
  // What one path's stored object holds: exactly "signature" and "bytes".
  struct Entry {
    std::string signature;
    int64_t bytes = 0;

    bool operator==(const Entry&) const = default;
  };

  // "<cache home>/Lanternwick/sizes-2.json".
  static std::string standardLocation();

  // The cache kept at the standard location.
  SizeCache();
  // The cache kept at `location`; none keeps it in memory only. A missing,
  // unreadable or malformed file (one entry lacking a key included) gives an
  // empty cache, silently; it is replaced at the next save.
  explicit SizeCache(std::optional<std::string> location);

  SizeCache(const SizeCache&) = delete;
  SizeCache& operator=(const SizeCache&) = delete;

  // The stored size when the folder's signature is unchanged, else a fresh
  // measurement, which is stored. Paths are kept exactly as given. A
  // measurement walks on up to `walkers` threads (see `DirectorySize::size`).
  int64_t size(const std::string& path, unsigned walkers = DirectorySize::mostWalkers);

  // Forgets the path, so the next `size` measures it again.
  void invalidate(const std::string& path);

  // Writes the file atomically when something changed since it was last
  // written. A failed write is not retried until the cache changes again.
  void save();

  const std::optional<std::string>& location() const { return location_; }

 private:
  std::optional<std::string> location_;
  std::mutex lock_;
  std::map<std::string, Entry> entries_;
  bool dirty_ = false;
};

constexpr auto jsonFields(std::type_identity<SizeCache::Entry>) {
  return std::tuple{requiredKey("signature", &SizeCache::Entry::signature),
                    requiredKey("bytes", &SizeCache::Entry::bytes)};
}

}  // namespace lanternwick
