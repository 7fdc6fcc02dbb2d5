#pragma once

// Folder sizes kept between scans: one measured size per path with the
// folder's signature and the time it was measured, taken instead of walking
// the folder again only by a measurement that allows it, while the size is
// young enough and the signature unchanged. Kept in "sizes-3.json" in the
// cache folder as
// {"<path>": {"signature": "...", "bytes": 734003200, "measured": 787000000}, ...}
// (dates in seconds since 2001).
//
// A signature sees only the folder and its direct entries: a change deeper
// down (a download into a cache's subfolder) leaves it as it was. So the age
// limit, not the signature, bounds how long a size can outlive the data it
// measured, and a measurement the user asked for takes nothing stored.
//
// One instance lives as long as the app; the scan asks it from several
// threads at once. The lock is never held while listing, walking or writing.

#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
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
  // What one path's stored object holds: exactly "signature", "bytes" and
  // "measured".
  struct Entry {
    std::string signature;
    int64_t bytes = 0;
    Date measured;

    bool operator==(const Entry&) const = default;
  };

  // Which stored sizes may stand in for a measurement: one measured less than
  // `longestKept` before `now` (and not after it), of a folder whose
  // signature is unchanged. Zero takes none: every size is measured afresh.
  struct Reuse {
    Date now;
    std::chrono::seconds longestKept{0};
  };

  // "<cache home>/Lanternwick/sizes-3.json".
  static std::string standardLocation();

  // The cache kept at the standard location.
  SizeCache();
  // The cache kept at `location`; none keeps it in memory only. A missing,
  // unreadable or malformed file (one entry lacking a key included) gives an
  // empty cache, silently; it is replaced at the next save.
  explicit SizeCache(std::optional<std::string> location);

  SizeCache(const SizeCache&) = delete;
  SizeCache& operator=(const SizeCache&) = delete;

  // The stored size when `reuse` allows it, else a fresh measurement, which
  // is stored as measured at `reuse.now` (in whole seconds, rounded down). Paths are kept exactly as given. A
  // measurement walks on up to `walkers` threads (see `DirectorySize::size`).
  int64_t size(const std::string& path, const Reuse& reuse, unsigned walkers = DirectorySize::mostWalkers);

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
                    requiredKey("bytes", &SizeCache::Entry::bytes),
                    codedKey<ReferenceDateCoding>("measured", &SizeCache::Entry::measured)};
}

}  // namespace lanternwick
