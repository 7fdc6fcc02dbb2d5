#pragma once

// Turns one reading of the process table, with the reading before it, into the
// list of the user's listening processes classified as development servers:
// which agent each belongs to, its project, its status (left behind, running
// or protected) and its CPU use. Everything it knows of the agents' processes
// and of server programs comes from the rule pack.
//
// A plain value made for one scan. It refers to the pack it is given, which
// must outlive it.

#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class PortAnalyzer {
 public:
  using ProjectResolver = std::function<std::optional<ProjectRef>(const std::string& folder)>;

  // `protectedPorts` is the pack's protected ports united with the user's own;
  // `home` expands "~/" in the tools' path prefixes; `projectResolver` must be
  // safe to call from any thread.
  PortAnalyzer(const RulePack& pack, std::set<std::int64_t> protectedPorts, std::string home,
               ProjectResolver projectResolver);

  // The servers of `snapshot`, sorted: development servers first, then those
  // left behind, then by project name in the file browser's order ("~" for
  // none), then by lowest port.
  std::vector<DevServer> analyze(const ProcessSnapshot& snapshot, const ProcessSnapshot* previous = nullptr) const;

  // The first tool in pack order whose process description matches the
  // process; null when none does.
  const ToolSpec* matchingTool(const ProcessRecord& process) const;

  // The environment variables the process table must keep for the analysis:
  // every tool's `environment` names and its `pidVariable`.
  static std::set<std::string> environmentKeys(const RulePack& pack);

 private:
  struct ToolMatcher {
    const ToolSpec* tool;
    std::vector<std::string> pathPrefixes;  // "~/" already expanded
  };

  std::optional<AgentLink> agentLink(const ProcessRecord& process, const ProcessSnapshot& snapshot) const;
  const ProcessRecord* sessionAgent(const ProcessRecord& process, const ProcessSnapshot& snapshot) const;
  const ProcessRecord* socketHolderAbove(const ProcessRecord& process, const ProcessSnapshot& snapshot) const;
  bool isLaunchStep(const ProcessRecord& ancestor) const;
  std::int32_t launcherPid(const ProcessRecord& process, const ProcessSnapshot& snapshot) const;
  bool isDevServerProgram(const ProcessRecord& process) const;
  bool isProtected(const ProcessRecord& process, const std::vector<std::int64_t>& ports) const;

  const RulePack& pack_;
  std::set<std::int64_t> protectedPorts_;
  std::string home_;
  ProjectResolver projectResolver_;
  std::vector<ToolMatcher> matchers_;
  std::vector<std::string> devServerProcesses_;  // lower-cased
};

// CPU use between two readings of one process, in percent of one core; none
// when the previous reading is of another process, either lacks a CPU time,
// the time went backwards, or the readings are 0.05 seconds apart or less.
std::optional<double> cpuPercent(const ProcessRecord& now, Date takenAt, const ProcessSnapshot* previous);

// The order of the server list; a strict weak order, so it is safe for std::sort.
bool serverOrder(const DevServer& a, const DevServer& b);

}  // namespace lanternwick
