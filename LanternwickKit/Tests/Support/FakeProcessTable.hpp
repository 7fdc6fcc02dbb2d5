#pragma once

// A process table built from records, for tests of everything that reads the
// process list. It answers like the real one: a snapshot keeps only the
// environment variables asked for, and a single record carries the basic
// fields only.

#include "LanternwickKit/System/ProcessTable.hpp"

#include <vector>

namespace lanternwick {

class FakeProcessTable final : public ProcessTable {
 public:
  FakeProcessTable(std::vector<ProcessRecord> records, std::uint32_t currentUID,
                   Date takenAt = Date(std::chrono::seconds(1'800'000'000)));

  ProcessSnapshot snapshot(const std::set<std::string>& environmentNames) const override;
  std::optional<ProcessRecord> record(std::int32_t pid) const override;
  std::set<std::string> workingFolders() const override;
  std::vector<std::vector<std::string>> commandLines() const override;

  std::vector<ProcessRecord> records;
  std::uint32_t currentUID;
  Date takenAt;
};

}  // namespace lanternwick
