/*
 * Works out display values for the tray panel from what the caller passes in, keeping no state
 * between calls. panelTiles leans on isLowOnSpace and sizeParts for its Disk tile, while
 * presentStrayLine and agentRows turn one server or a list of sessions into rows ready to draw.
 * Commands, project names, folders and paths that they and firstError put in their texts pass
 * through displaySafeText or displaySafePath first. The rule ID that firstError gives its row is
 * what findingTarget later looks up again in the current report.
 */
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"

#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/System/DevServerText.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

// Stands in for a tile's figure until its data is there, and ends the Show-all text.
const std::string ellipsis = "\u2026";

}  // namespace

bool isLowOnSpace(std::optional<std::int64_t> freeBytes, std::int64_t warningGB) {
  // The comparison below is strict: with a warning of 10, 9,999,999,999 free bytes are low and
  // 10,000,000,000 are not.
  if (!freeBytes || warningGB < 1) return false;
  // Decimal gigabytes, as disks are sold; the cap keeps the product in range
  // (the tray's count uses the same one).
  return *freeBytes < std::min(warningGB, NotificationPolicy::maximumWarningGB) * std::int64_t{1'000'000'000};
}

PanelHeadline panelHeadline(const HeadlineInputs& inputs) {
  // The tone follows attentionCount alone and the text follows the other inputs, so the caller has
  // to keep the two in step.
  const PanelTone tone = inputs.attentionCount > 0 ? PanelTone::accent : PanelTone::green;
  // Counts kinds of issue, not single findings or servers, so the sum stays between 0 and 3.
  const int issues = int{inputs.hasErrors} + int{inputs.hasLeftBehind} + int{inputs.isLowOnSpace};
  const int waiting = inputs.waitingAgents;
  // Agents get a headline of their own only when nothing else is wrong. Two waiting agents plus
  // errors make 1 + 1 and read "Two things need a look".
  if (waiting > 0 && issues == 0) {
    if (waiting == 1) return {"An agent is waiting on you", tone};
    return {std::to_string(waiting) + " agents are waiting on you", tone};
  }
  // Waiting agents count as one thing however many wait.
  switch (issues + (waiting > 0 ? 1 : 0)) {
    case 0: return {"All clear", tone};
    // A lone waiting agent has already returned above, so the one thing here is an issue; if
    // isLowOnSpace is set, it is that issue and can be named.
    case 1: return {inputs.isLowOnSpace ? "Running low on disk space" : "One thing needs a look", tone};
    case 2: return {"Two things need a look", tone};
    case 3: return {"Three things need a look", tone};
    // Three issues plus the waiting agents make four at most, so this case means exactly four.
    default: return {"Four things need a look", tone};
  }
}

std::pair<std::string, std::string> sizeParts(std::int64_t bytes) {
  SizeParts parts = splitSize(bytes);
  return {std::move(parts.figure), std::move(parts.unit)};
}

std::vector<PanelTile> panelTiles(const TileInputs& inputs) {
  std::vector<PanelTile> tiles;

  const int leftBehind = inputs.leftBehindCount;
  // Only the figure waits for the scan. It counts all the servers, those left behind included,
  // while the detail and tone follow leftBehindCount.
  tiles.push_back({Section::ports, "Servers",
                   inputs.hasScannedPorts ? std::to_string(inputs.devServers.size()) : ellipsis,
                   leftBehind > 0 ? std::to_string(leftBehind) + " left behind" : "All accounted for",
                   leftBehind > 0 ? PanelTone::accent : PanelTone::neutral});

  const bool low = isLowOnSpace(inputs.freeSpace, inputs.lowSpaceWarningGB);
  const auto [figure, unit] = sizeParts(inputs.reclaimableBytes);
  std::string diskDetail = "Measuring";
  if (low) {
    // Low space takes the detail line even before the disk report is in. Dereferencing is fine
    // because isLowOnSpace returns false without a free space.
    diskDetail = "Only " + formatBytes(*inputs.freeSpace) + " free";
  } else if (inputs.hasDiskReport) {
    // The figure goes in the tile's value and the unit here: "12.3" above "GB to reclaim". Zero
    // bytes have no unit, and without this check the text would start with a space.
    diskDetail = unit.empty() ? "to reclaim" : unit + " to reclaim";
  }
  tiles.push_back({Section::disk, "Disk", inputs.hasDiskReport ? figure : ellipsis, diskDetail,
                   low ? PanelTone::accent : PanelTone::neutral});

  const auto& report = inputs.report;
  const std::size_t errors = report ? report->count(Severity::error) : 0;
  std::string configDetail = "No issues";
  if (errors == 1) {
    configDetail = "1 error";
  } else if (errors > 1) {
    configDetail = std::to_string(errors) + " errors";
  } else if (report && !report->findings.empty()) {
    // Findings that are all below error level: three warnings show "3" with "No errors", since "No
    // issues" would contradict the figure.
    configDetail = "No errors";
  }
  // The value counts findings of every severity but the detail only errors, so five findings with
  // two errors read "5" and "2 errors".
  tiles.push_back({Section::config, "Config", report ? std::to_string(report->findings.size()) : ellipsis, configDetail,
                   errors > 0 ? PanelTone::red : PanelTone::neutral});
  return tiles;
}

std::vector<DevServer> leftBehindServers(const std::vector<DevServer>& devServers) {
  std::vector<DevServer> found;
  for (const auto& server : devServers)
    if (server.isLeftBehind()) found.push_back(server);
  return found;
}

std::optional<std::string> showAllText(std::size_t leftBehind) {
  if (leftBehind <= panelStrayLines) return std::nullopt;
  return "Show all " + std::to_string(leftBehind) + ellipsis;
}

StrayLineLook presentStrayLine(const DevServer& server, const std::unordered_set<ProcessIdentity>& stopping, Date now) {
  StrayLineLook look;
  look.id = ProcessIdentity::of(server.process);
  look.firstLine = ":" + (server.ports.empty() ? std::string() : std::to_string(server.ports.front())) + " " +
                   displaySafeText(server.command);
  look.projectName = server.project ? displaySafeText(server.project->name) : "No project";
  look.detail = look.projectName + " \u00B7 " + compactDuration(server.process.startTime, now);
  // Checked before the protected status, so a server being stopped shows progress whatever its
  // status. With neither, the default stop button stays.
  if (stopping.contains(ProcessIdentity::of(server.process))) {
    look.control = StrayLineLook::Control::progress;
  } else if (server.status == DevServer::Status::protected_) {
    look.control = StrayLineLook::Control::none;
  }
  look.spokenDescription = accessibilityDescription(server);
  // Without a port, the process number tells apart servers that run the same command: "Stop vite
  // (process 4321)".
  look.stopName = "Stop " + (server.ports.empty() ? displaySafeText(server.command) + " (process " +
                                                        std::to_string(server.process.pid) + ")"
                                                  : ":" + std::to_string(server.ports.front()));
  return look;
}

std::vector<AgentRowLook> agentRows(std::vector<LiveSession> sessions) {
  // Sorting has to come before the cut below, or a waiting session late in the list could be
  // dropped in favour of an idle one. The list is taken by value, so the caller's order is
  // untouched.
  sortLiveSessions(sessions);
  std::vector<AgentRowLook> rows;
  for (const auto& session : sessions) {
    if (rows.size() == panelAgentRows) break;
    AgentRowLook row;
    row.id = session.id();
    row.toolID = session.toolID;
    const std::string folder =
        session.process.cwd ? displaySafeText(lastPathComponent(*session.process.cwd)) : std::string();
    // Covers both a session without a known working folder and a path whose last name comes out
    // empty.
    row.folder = folder.empty() ? "Unknown folder" : folder;
    switch (session.activity) {
      case LiveSession::Activity::working:
        row.pillText = "Working";
        row.motion = AgentRowLook::Motion::levels;
        row.tone = PanelTone::green;
        break;
      case LiveSession::Activity::waiting:
        row.pillText = "Waiting";
        row.motion = AgentRowLook::Motion::ping;
        row.tone = PanelTone::accent;
        break;
      case LiveSession::Activity::idle:
        row.pillText = "Idle";
        row.motion = AgentRowLook::Motion::still;
        row.tone = PanelTone::neutral;
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<ErrorRowLook> firstError(const std::optional<DoctorReport>& report, std::string_view home) {
  if (!report) return std::nullopt;
  for (const auto& finding : report->findings) {
    // Takes the first error in the report's own order and skips milder findings before it.
    if (finding.severity != Severity::error) continue;
    return ErrorRowLook{finding.ruleID, finding.title,
                        displaySafePath(finding.path, home) + ":" + std::to_string(finding.line)};
  }
  return std::nullopt;
}

FindingTarget findingTarget(const std::optional<DoctorReport>& report, std::string_view ruleID,
                            std::optional<Section> selection) {
  // The report may have been replaced since the row was drawn, so the rule is looked up afresh.
  // Any finding of that rule counts, whatever its severity, and a missing report counts as gone.
  const bool stillThere =
      report && std::ranges::any_of(report->findings, [&](const Finding& finding) { return finding.ruleID == ruleID; });
  if (stillThere) return {std::string(ruleID), Section::config};
  return {std::nullopt, selection.value_or(Section::config)};
}

}  // namespace lanternwick
