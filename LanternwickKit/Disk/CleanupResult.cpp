#include "LanternwickKit/Disk/CleanupResult.hpp"

#include "RuleEngine/Document/JSONWriter.hpp"

namespace lanternwick {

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
    if (result.freedSpace()) sum += result.item.bytes;
  }
  return sum;
}

}  // namespace lanternwick
