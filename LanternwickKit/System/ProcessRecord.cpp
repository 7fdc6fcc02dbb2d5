/*
 * Works on process readings that are already taken: it indexes records by pid, follows parent
 * links through that index and matches command lines against a folder. Lookups hand out pointers
 * into the snapshot's map, so they are valid only while the snapshot lives and keeps those
 * entries. Only the folder check goes back to the system, to resolve links.
 */
#include "LanternwickKit/System/ProcessRecord.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <limits.h>
#include <stdlib.h>

#include <limits>
#include <unordered_set>

namespace lanternwick {

bool Listener::isLoopback() const {
  return address.starts_with("127.") || address.starts_with("::ffff:127.") || address == "::1" ||
         address == "localhost";
}

std::string ProcessRecord::displayName() const {
  if (!executablePath) return name;
  std::string base = lastPathComponent(*executablePath);
  return base.empty() || base == "/" ? name : base;
}

ProcessSnapshot ProcessSnapshot::fromRecords(std::vector<ProcessRecord> records, Date takenAt,
                                             std::uint32_t currentUID) {
  ProcessSnapshot snapshot;
  snapshot.takenAt = takenAt;
  snapshot.currentUID = currentUID;
  for (ProcessRecord& record : records) {
    std::int32_t pid = record.pid;
    snapshot.processes.try_emplace(pid, std::move(record));
  }
  return snapshot;
}

const ProcessRecord* ProcessSnapshot::find(std::int32_t pid) const {
  auto found = processes.find(pid);
  return found == processes.end() ? nullptr : &found->second;
}

std::vector<const ProcessRecord*> ProcessSnapshot::ancestors(const ProcessRecord& record) const {
  std::vector<const ProcessRecord*> result;
  // Starting with the record's own pid keeps it out of its own ancestors: if 40 has parent 30 and
  // 30 has parent 40, the result is 30 alone.
  std::unordered_set<std::int32_t> seen{record.pid};
  std::int32_t next = record.ppid;
  while (next >= 2) {
    const ProcessRecord* parent = find(next);
    if (!parent || !seen.insert(next).second) break;
    result.push_back(parent);
    next = parent->ppid;
  }
  return result;
}

bool ProcessSnapshot::isSystemFirstProcess(std::int32_t pid) const {
  if (pid == 1) return true;
  const ProcessRecord* record = find(pid);
  return record && record->name == "systemd" && record->ppid == 1;
}

namespace {

bool namesPathInFolder(std::string_view folder, const std::vector<std::vector<std::string>>& commandLines) {
  for (const std::vector<std::string>& line : commandLines) {
    for (const std::string& text : line) {
      if (!text.starts_with(folder)) continue;
      // The next character decides: "/srv/app" matches "/srv/app/bin" but not "/srv/application".
      // The index is valid because the text is longer than the folder here.
      if (text.size() == folder.size() || text[folder.size()] == '/') return true;
    }
  }
  return false;
}

}  // namespace

bool isPathInUse(std::string_view folder, const std::vector<std::vector<std::string>>& commandLines) {
  if (namesPathInFolder(folder, commandLines)) return true;
  // The kernel gives executables resolved: a folder reached through a link
  // is compared in its real form too.
  const std::string text(folder);
  const auto resolved = realPath(text);
  // A folder that cannot be resolved is judged by its given text alone, and an unchanged path is
  // not searched twice.
  return resolved && text != *resolved && namesPathInFolder(*resolved, commandLines);
}

void ProcessIDCoding::decode(const DecodingNode& node, std::int32_t& out) {
  // Read at 64 bits first, so that 4294967297 is refused and not narrowed to 1. On failure `out`
  // keeps its value.
  int64_t pid = 0;
  decodeInto(node, pid);
  if (node.failed()) return;
  if (pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max()) {
    node.fail("expected a 32-bit process id");
    return;
  }
  out = static_cast<std::int32_t>(pid);
}

}  // namespace lanternwick
