/*
 * Condenses the model's current values into a status sentence, per-project records and the
 * widget's snapshot. Data that was not loaded yet is kept apart from data that is empty: the
 * sentence leaves out its disk part, and project usage stays absent. Nothing is kept between calls
 * except two constant empty lists.
 */
#include "Lanternwick/Model/Status/StatusSummary.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "RuleEngine/Text/CountText.hpp"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace lanternwick {

namespace {}  // namespace

std::string statusSummary(int serversLeftBehind, std::int64_t configErrors,
                          std::optional<std::int64_t> reclaimableBytes) {
  std::string summary = counted(serversLeftBehind, "server left behind", "servers left behind");
  summary += ", " + counted(configErrors, "config error", "config errors");
  if (reclaimableBytes) summary += ", " + formatBytes(*reclaimableBytes) + " of disk to reclaim";
  return summary + ".";
}

std::vector<ProjectActivity> projectActivity(const ProjectInputs& inputs) {
  if (!inputs.report) return {};
  // Stays without a value when there are no transcripts; transcripts with no recent rows give an
  // empty list instead.
  std::optional<std::vector<UsageRow>> usage;
  if (inputs.transcripts) {
    const std::string cutoff = inputs.calendar.firstDayOfLast(projectUsageDays, inputs.now);
    usage = SessionStore::usageRows(*inputs.transcripts);
    // The cutoff is the first day kept: a row of that very day stays, and only smaller ones go.
    std::erase_if(*usage, [&](const UsageRow& row) { return row.day < cutoff; });
  }
  // Named constants rather than temporaries, so that the conditionals below yield references and
  // don't copy the model's lists.
  static const std::vector<WorktreeInfo> noWorktrees;
  static const std::vector<DiskItem> noItems;
  auto projects =
      ProjectActivity::collect(inputs.report->projects, inputs.liveSessions, inputs.devServers,
                               inputs.worktrees ? *inputs.worktrees : noWorktrees, inputs.report->findings, usage,
                               inputs.diskReport ? inputs.diskReport->items : noItems, inputs.pricer);
  return ProjectActivity::sortForDisplay(std::move(projects));
}

WidgetSnapshot widgetSnapshot(Date now, int serversLeftBehind, const std::vector<DevServer>& devServers,
                              const std::optional<DoctorReport>& report, std::optional<std::int64_t> reclaimableBytes,
                              const std::vector<LiveSession>& liveSessions) {
  WidgetSnapshot snapshot;
  snapshot.updated = now;
  snapshot.serversLeftBehind = serversLeftBehind;
  snapshot.devServers = static_cast<std::int64_t>(devServers.size());
  // Without a report, both config fields keep the snapshot's own defaults.
  if (report) {
    snapshot.configErrors = static_cast<std::int64_t>(report->count(Severity::error));
    // Counts findings of every severity, errors included: two errors among five findings give
    // configErrors 2 and configIssues 5.
    snapshot.configIssues = static_cast<std::int64_t>(report->findings.size());
  }
  snapshot.reclaimableBytes = reclaimableBytes;
  snapshot.liveSessions = static_cast<std::int64_t>(liveSessions.size());
  // A subset of the live sessions counted above, so it never exceeds that number.
  snapshot.workingSessions = std::ranges::count_if(
      liveSessions, [](const LiveSession& session) { return session.activity == LiveSession::Activity::working; });
  return snapshot;
}

}  // namespace lanternwick
