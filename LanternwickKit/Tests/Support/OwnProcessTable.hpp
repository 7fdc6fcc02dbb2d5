#pragma once

// The machine's process table cut down to this test program and the
// processes it started (those whose parents lead back to it): a test that
// asks whether a program runs never sees a developer's own programs, or the
// children of another test run on a shared machine.

#include "LanternwickKit/System/LinuxProcessTable.hpp"

namespace lanternwick {

class OwnProcessTable final : public ProcessTable {
 public:
  ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const override;
  ProcessSnapshot sessionSnapshot() const override;
  std::optional<ProcessRecord> record(std::int32_t pid) const override;
  std::set<std::string> workingFolders() const override;
  std::vector<std::vector<std::string>> commandLines() const override;

 private:
  LinuxProcessTable machine_;
};

}  // namespace lanternwick
