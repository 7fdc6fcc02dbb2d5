#pragma once

// What the app says about itself in one glance, from the model's current
// values: the status line the command-line action prints, the per-project
// roll-up, and the record the desktop widget shows. Pure functions of their
// arguments, so the root only gathers its state and the tables test them.

#include "LanternwickKit/Attention/ProjectActivity.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsagePricer.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/WidgetSnapshot.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// "2 servers left behind, 1 config error, 3.2 GB of disk to reclaim.": the
// disk part only when there is a disk report (`reclaimableBytes` present),
// also for nothing to reclaim.
std::string statusSummary(int serversLeftBehind, std::int64_t configErrors,
                          std::optional<std::int64_t> reclaimableBytes);

// The projects count the usage of the last 30 days, as Usage's "30 days".
constexpr int projectUsageDays = 30;

// What the projects roll up from.
struct ProjectInputs {
  const std::optional<DoctorReport>& report;
  const std::vector<LiveSession>& liveSessions;
  const std::vector<DevServer>& devServers;
  const std::optional<std::vector<WorktreeInfo>>& worktrees;
  const std::optional<std::vector<TranscriptSummary>>& transcripts;  // none until usage was loaded
  const std::optional<DiskReport>& diskReport;
  const UsagePricer& pricer;
  Date now;
  const DayCalendar& calendar;
};

// One record per project root of the last check, in display order; none
// without a check report. Usage counts only rows from the cutoff day on, and
// is absent (not zero) until the transcripts were read.
std::vector<ProjectActivity> projectActivity(const ProjectInputs& inputs);

// The widget's record of the current state, made at `now`.
WidgetSnapshot widgetSnapshot(Date now, int serversLeftBehind, const std::vector<DevServer>& devServers,
                              const std::optional<DoctorReport>& report, std::optional<std::int64_t> reclaimableBytes,
                              const std::vector<LiveSession>& liveSessions);

}  // namespace lanternwick
