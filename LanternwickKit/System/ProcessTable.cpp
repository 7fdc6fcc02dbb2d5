/*
 * Stands in for a system with no processes to report: lookups and lists come back empty, yet a
 * snapshot still carries the present time and the real user id of the app.
 */
#include "LanternwickKit/System/ProcessTable.hpp"

#include <unistd.h>

namespace lanternwick {

ProcessSnapshot EmptyProcessTable::snapshot(const std::set<std::string>&) const {
  ProcessSnapshot snapshot;
  snapshot.takenAt = std::chrono::system_clock::now();
  snapshot.currentUID = static_cast<std::uint32_t>(getuid());
  return snapshot;
}

std::optional<ProcessRecord> EmptyProcessTable::record(std::int32_t) const { return std::nullopt; }

std::set<std::string> EmptyProcessTable::workingFolders() const { return {}; }

std::vector<std::vector<std::string>> EmptyProcessTable::commandLines() const { return {}; }

}  // namespace lanternwick
