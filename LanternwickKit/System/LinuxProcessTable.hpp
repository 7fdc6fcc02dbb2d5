#pragma once

// The process table read from /proc. Read-only and without state between
// calls, so one instance is shared by every service and thread.
//
// A snapshot reads every process's stat and the owner of its /proc folder (its
// effective user); the descriptors of the current user's processes, kernel
// threads aside, are matched against the user's listening sockets. Only the
// processes that hold one are read in detail, and the processes above them get
// their executable and arguments.

#include "LanternwickKit/System/ProcessTable.hpp"

namespace lanternwick {

class LinuxProcessTable final : public ProcessTable {
 public:
  ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const override;
  ProcessSnapshot sessionSnapshot() const override;
  std::optional<ProcessRecord> record(std::int32_t pid) const override;
  std::set<std::string> workingFolders() const override;
  std::vector<std::vector<std::string>> commandLines() const override;

  // The process ids in /proc, ascending.
  static std::vector<std::int32_t> allPIDs();
};

}  // namespace lanternwick
