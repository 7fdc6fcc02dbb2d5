/*
 * Narrows the machine's process table to this test program and its descendants, so that unrelated
 * processes don't show up in a test's results. Each query filters a snapshot taken for that call;
 * single records, working folders and command lines all go by the session snapshot.
 */
#include "LanternwickKit/Tests/Support/OwnProcessTable.hpp"

#include <unistd.h>

#include <algorithm>

namespace lanternwick {

namespace {

ProcessSnapshot ownOnly(ProcessSnapshot snapshot) {
  const std::int32_t self = ::getpid();
  // Entries disappear while later ones are still being checked. That doesn't change the result:
  // between this process and a descendant there are only other descendants, which are kept, so the
  // chain up to `self` stays whole.
  std::erase_if(snapshot.processes, [&](const auto& entry) {
    const std::vector<const ProcessRecord*> above = snapshot.ancestors(entry.second);
    return entry.first != self &&
           std::ranges::none_of(above, [&](const ProcessRecord* parent) { return parent->pid == self; });
  });
  return snapshot;
}

}  // namespace

ProcessSnapshot OwnProcessTable::snapshot(const std::set<std::string>& environmentNames) const {
  return ownOnly(machine_.snapshot(environmentNames));
}

ProcessSnapshot OwnProcessTable::sessionSnapshot() const { return ownOnly(machine_.sessionSnapshot()); }

std::optional<ProcessRecord> OwnProcessTable::record(std::int32_t pid) const {
  // A pid outside this program's own processes gives nothing, even when the machine has such a
  // process.
  if (!sessionSnapshot().find(pid)) return std::nullopt;
  return machine_.record(pid);
}

std::set<std::string> OwnProcessTable::workingFolders() const {
  std::set<std::string> folders;
  for (const auto& [pid, process] : sessionSnapshot().processes) {
    if (process.cwd && *process.cwd != "/") folders.insert(*process.cwd);
  }
  return folders;
}

std::vector<std::vector<std::string>> OwnProcessTable::commandLines() const {
  std::vector<std::vector<std::string>> lines;
  for (const auto& [pid, process] : sessionSnapshot().processes) {
    std::vector<std::string> line;
    if (process.executablePath) line.push_back(*process.executablePath);
    line.insert(line.end(), process.arguments.begin(), process.arguments.end());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace lanternwick
