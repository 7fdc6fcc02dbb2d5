/*
 * Takes an entry's identity from its own stat data, checks later whether the Trash still holds
 * that entry, words an outcome for the log, and adds up the bytes of results that freed space. The
 * sum relies on freedSpace, so a result that moved nothing to the Trash counts only when its
 * removal is permanent.
 */
#include "LanternwickKit/Disk/CleanupResult.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace lanternwick {

std::optional<TrashedIdentity> TrashedIdentity::of(const std::string& path) {
  auto info = statAt(AT_FDCWD, path, false);
  if (!info) return std::nullopt;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
  return TrashedIdentity{static_cast<int64_t>(info->st_dev), static_cast<int64_t>(info->st_ino),
                         static_cast<int64_t>(info->st_mtim.tv_sec) * 1'000'000'000 + info->st_mtim.tv_nsec};
}

bool TrashedPath::isStillTrashed() const {
  const std::optional<TrashedIdentity> now = TrashedIdentity::of(trashed);
  return now && (!identity || *now == *identity);
}

std::string CleanupResult::Outcome::logText() const {
  switch (kind) {
    case Kind::done: return "done";
    case Kind::partly: return "partly(" + quotedJSONString(text) + ")";
    case Kind::skipped: return "skipped(" + quotedJSONString(text) + ")";
    case Kind::failed: return "failed(" + quotedJSONString(text) + ")";
  }
  return "done";
}

bool CleanupResult::freedSpace() const {
  if (!outcome.freesSpace()) return false;
  return item.isPermanent() || !moved.empty();
}

int64_t CleanupResult::freedBytes(const std::vector<CleanupResult>& results) {
  int64_t sum = 0;
  for (const CleanupResult& result : results) {
    // A partly cleaned item adds its full item.bytes, with the part left alone included.
    if (result.freedSpace()) sum += result.item.bytes;
  }
  return sum;
}

}  // namespace lanternwick
