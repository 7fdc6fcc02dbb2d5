#pragma once

// Finds the running processes that are agent sessions of the tools the rule
// pack describes, and tells of each whether the agent is working, waiting for
// the user or idle: from the status file the tool writes, the times of its
// transcripts (Claude Code) and its CPU use since the previous scan.
//
// Long-lived: it keeps the previous snapshot for CPU use. `scan` may run on
// any thread; two scans at once each measure against the snapshot they replace.

#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class LiveSessionScanner {
 public:
  // What a tool's session status file says.
  struct ReportedStatus {
    enum class State { working, needsYou, finished, helper };
    State state = State::working;
    std::optional<Date> since;

    bool operator==(const ReportedStatus&) const = default;
  };

  // Status files are small; a larger one is no status, and so is anything but
  // a regular file (a FIFO, a link to a device).
  static constexpr std::size_t statusFileLimit = 64 * 1024;

  // The pack and the table must outlive the scanner.
  LiveSessionScanner(const RulePack& pack, std::string home, const ProcessTable& table);

  // The sessions running now, newest process first. Never fails.
  std::vector<LiveSession> scan(Date now);

  // The sessions of `current`, with CPU use measured against `previous`.
  static std::vector<LiveSession> classify(const ProcessSnapshot& current, const ProcessSnapshot* previous,
                                           const RulePack& pack, Date now, const std::string& home);

  // The first tool in pack order whose process description matches.
  static const ToolSpec* matchingTool(const ProcessRecord& process, const RulePack& pack);
  static bool matches(const ProcessRecord& process, const std::optional<ProcessMatchSpec>& description);
  static bool isBackgroundHelper(const ProcessRecord& process, const std::optional<ProcessMatchSpec>& description);
  static std::optional<ReportedStatus> reportedStatus(const std::optional<ProcessMatchSpec>& description,
                                                      std::int32_t pid, const std::string& home);
  static std::optional<Date> transcriptActivity(const ProcessRecord& process, std::string_view toolID,
                                                const RulePack& pack, const std::string& home);

 private:
  const RulePack& pack_;
  std::string home_;
  const ProcessTable& table_;
  std::mutex lock_;
  std::optional<ProcessSnapshot> previous_;
};

}  // namespace lanternwick
