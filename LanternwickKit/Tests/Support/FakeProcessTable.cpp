/*
 * Answers process-list queries from a vector of records held in memory. Each query reads the
 * public fields at the time of the call, so a test can change them in between and the next answer
 * follows. A snapshot is built from the records of all users, while working folders and command
 * lines count only processes of `currentUID`.
 */
#include "LanternwickKit/Tests/Support/FakeProcessTable.hpp"

#include <algorithm>

namespace lanternwick {

FakeProcessTable::FakeProcessTable(std::vector<ProcessRecord> givenRecords, std::uint32_t uid, Date time)
    : records(std::move(givenRecords)), currentUID(uid), takenAt(time) {}

ProcessSnapshot FakeProcessTable::snapshot(const std::set<std::string>& environmentNames) const {
  // Filters a copy, so the stored records keep their whole environment for later calls that ask
  // for other names.
  std::vector<ProcessRecord> kept = records;
  for (ProcessRecord& record : kept) {
    std::erase_if(record.environment, [&](const auto& entry) { return !environmentNames.contains(entry.first); });
  }
  return ProcessSnapshot::fromRecords(std::move(kept), takenAt, currentUID);
}

std::optional<ProcessRecord> FakeProcessTable::record(std::int32_t pid) const {
  auto found = std::find_if(records.begin(), records.end(), [&](const ProcessRecord& r) { return r.pid == pid; });
  if (found == records.end()) return std::nullopt;
  // Filled field by field, so arguments, environment, working folder and executable path stay at
  // their defaults even when the stored record has them.
  ProcessRecord basic;
  basic.pid = found->pid;
  basic.ppid = found->ppid;
  basic.uid = found->uid;
  basic.name = found->name;
  basic.startTime = found->startTime;
  return basic;
}

std::set<std::string> FakeProcessTable::workingFolders() const {
  std::set<std::string> folders;
  for (const ProcessRecord& record : records) {
    if (record.uid == currentUID && record.cwd && *record.cwd != "/") folders.insert(*record.cwd);
  }
  return folders;
}

std::vector<std::vector<std::string>> FakeProcessTable::commandLines() const {
  std::vector<const ProcessRecord*> own;
  for (const ProcessRecord& record : records) {
    if (record.uid == currentUID) own.push_back(&record);
  }
  // Sorting by pid makes the result independent of the order in which the test listed its records.
  // The pointers stay valid because nothing here changes `records`.
  std::stable_sort(own.begin(), own.end(),
                   [](const ProcessRecord* a, const ProcessRecord* b) { return a->pid < b->pid; });
  std::vector<std::vector<std::string>> lines;
  for (const ProcessRecord* record : own) {
    std::vector<std::string> line;
    if (record->executablePath) line.push_back(*record->executablePath);
    line.insert(line.end(), record->arguments.begin(), record->arguments.end());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace lanternwick
