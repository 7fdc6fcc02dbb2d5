#pragma once

// The long-lived service behind the list of development servers: each scan
// reads the process table once and classifies its listeners. Between scans it
// keeps the previous reading, so every server gets its CPU use since the scan
// before, and a project resolver that remembers every folder it was asked.
//
// Scans may overlap on different threads.

#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "LanternwickKit/System/ProjectResolver.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class PortScanner {
 public:
  // `table` must outlive the scanner. No reading is taken yet.
  PortScanner(RulePack pack, const ProcessTable& table, std::string home);

  PortScanner(const PortScanner&) = delete;
  PortScanner& operator=(const PortScanner&) = delete;

  // The servers of one fresh reading, sorted. `protectedPorts` are the only
  // ports that protect a process (the caller unites the pack's and the
  // user's). The first scan of a scanner has no CPU values.
  std::vector<DevServer> scan(const std::vector<std::int64_t>& protectedPorts);

  const RulePack& pack() const { return pack_; }
  const std::string& home() const { return home_; }

 private:
  const RulePack pack_;
  const ProcessTable& table_;
  std::shared_ptr<ProjectResolver> resolver_;
  std::string home_;
  std::mutex lock_;  // guards previous_
  std::optional<ProcessSnapshot> previous_;
};

}  // namespace lanternwick
