#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"

#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "Lanternwick/Model/DisplayLocale.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }

// "1 agent", "0 agents", "2 agents".
QString countText(std::size_t count, const char* singular) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(singular) +
         (count == 1 ? QString() : QStringLiteral("s"));
}

std::string processKey(const ProcessRecord& process) {
  return std::to_string(process.pid) + "@" + isoDateText(process.startTime);
}

ProjectDetailRowLook sessionRow(const LiveSession& session, Date now) {
  return {.id = processKey(session.process),
          .title = qText(session.toolName),
          .value = sessionStateText(session, now),
          .mark = ProjectDetailRowLook::Mark::tool,
          .markName = qText(session.toolID),
          .target = Section::sessions};
}

ProjectDetailRowLook serverRow(const DevServer& server) {
  QStringList ports;
  for (std::int64_t port : server.ports) ports.push_back(QLatin1Char(':') + QString::number(port));
  QString value = ports.join(QLatin1Char(' '));
  if (server.isLeftBehind()) value += QStringLiteral("  left behind");
  return {.id = processKey(server.process),
          .title = qText(server.command),
          .value = value,
          .markName = QStringLiteral("server.rack"),
          .tone = server.isLeftBehind() ? ProjectDetailRowLook::Tone::accent : ProjectDetailRowLook::Tone::ink3,
          .target = Section::ports};
}

ProjectDetailRowLook findingGroupRow(const std::vector<Finding>& group) {
  const Finding& first = group.front();
  ProjectDetailRowLook row{.id = first.ruleID,
                           .title = qText(first.title),
                           .value = group.size() == 1 ? QString() : QString::number(group.size()) + QChar(0x00D7),
                           .target = Section::config,
                           .focusGroup = first.ruleID};
  switch (first.severity) {
    case Severity::error:
      row.markName = QStringLiteral("xmark.octagon.fill");
      row.tone = ProjectDetailRowLook::Tone::red;
      break;
    case Severity::warning:
      row.markName = QStringLiteral("exclamationmark.triangle.fill");
      row.tone = ProjectDetailRowLook::Tone::accent;
      break;
    case Severity::info:
      row.markName = QStringLiteral("info.circle.fill");
      row.tone = ProjectDetailRowLook::Tone::blue;
      break;
  }
  return row;
}

ProjectDetailRowLook worktreeRow(const WorktreeInfo& worktree) {
  QString value;
  if (worktree.status.changedFiles >= 1) {
    value = QString::number(worktree.status.changedFiles) + QStringLiteral(" changed");
  } else if (worktree.status.isMerged) {
    value = QStringLiteral("merged");
  }
  return {.id = worktree.path,
          .title = qText(worktree.name()),
          .value = value,
          .mark = ProjectDetailRowLook::Mark::tool,
          .markName = qText(worktree.toolID),
          .target = Section::worktrees};
}

ProjectDetailRowLook usageRow(const UsageTotal& usage) {
  return {.id = "usage",
          .title = qText(compactNumberText(usage.tokens, displayLocaleName())) + QStringLiteral(" tokens"),
          .value = usage.cost > 0 ? QStringLiteral("about ") + formatUSD(usage.cost, 0, 0) : QString(),
          .markName = QStringLiteral("chart.bar.fill"),
          .target = Section::sessions};
}

ProjectDetailRowLook diskRow(const DiskItem& item) {
  return {.id = item.id,
          .title = qText(item.title),
          .value = qText(formatBytes(item.bytes)),
          .markName = QStringLiteral("internaldrive"),
          .target = Section::disk};
}

ProjectCardLook card(const char* title, std::optional<QString> detail, Section target, const char* targetName) {
  return {.title = QString::fromUtf8(title),
          .detail = std::move(detail),
          .target = target,
          .buttonText = QStringLiteral("Open ") + QString::fromUtf8(targetName)};
}

}  // namespace

QString projectsSubtitle(const std::vector<ProjectActivity>& projects) {
  if (projects.size() == 1) return QStringLiteral("1 project");
  const auto active = std::count_if(projects.begin(), projects.end(), [](const auto& p) { return p.isActive(); });
  QString text = QString::number(projects.size()) + QStringLiteral(" projects");
  if (active >= 1) text += QStringLiteral(", ") + QString::number(active) + QStringLiteral(" active");
  return text;
}

std::vector<ProjectActivity> filterProjects(const std::vector<ProjectActivity>& projects, std::string_view search) {
  std::vector<ProjectActivity> shown;
  for (const ProjectActivity& project : projects) {
    if (containsIgnoringCase(project.root, search)) shown.push_back(project);
  }
  return shown;
}

ProjectsListLook presentProjectsList(bool hasReport, const std::vector<ProjectActivity>& projects,
                                     std::string_view search) {
  ProjectsListLook look;
  look.subtitle = projectsSubtitle(hasReport ? projects : std::vector<ProjectActivity>{});
  if (!hasReport) return look;
  if (projects.empty()) {
    look.content = ProjectsListLook::Content::noProjects;
    return look;
  }
  look.content = ProjectsListLook::Content::list;
  look.shown = filterProjects(projects, search);
  look.noMatches = look.shown.empty();
  return look;
}

ProjectRowLook presentProjectRow(const ProjectActivity& project, std::string_view home) {
  using Tint = ProjectChipLook::Tint;
  ProjectRowLook look{.name = qText(project.name()),
                      .path = qText(abbreviatePath(project.root, home)),
                      .symbol = project.isActive() ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                      .accentTile = project.waitingCount() >= 1};
  if (const std::size_t waiting = project.waitingCount(); waiting >= 1)
    look.chips.push_back({QString::number(waiting) + QStringLiteral(" waiting"), Tint::accent});
  if (!project.sessions.empty()) look.chips.push_back({countText(project.sessions.size(), "agent"), Tint::secondary});
  if (!project.servers.empty()) {
    look.chips.push_back({countText(project.servers.size(), "server"),
                          project.leftBehindCount() >= 1 ? Tint::accent : Tint::secondary});
  }
  if (const std::size_t issues = project.issueCount(); issues >= 1)
    look.chips.push_back({countText(issues, "issue"), Tint::red});
  if (project.usage && project.usage->tokens > 0)
    look.chips.push_back({qText(compactNumberText(project.usage->tokens, displayLocaleName())) + QStringLiteral(" tokens"),
                          Tint::secondary, true});
  if (const std::int64_t bytes = project.diskBytes(); bytes >= 1)
    look.chips.push_back({qText(formatBytes(bytes)), Tint::secondary, true});
  return look;
}

QString sessionStateText(const LiveSession& session, Date now) {
  switch (session.activity) {
    case LiveSession::Activity::working: return QStringLiteral("working");
    case LiveSession::Activity::waiting:
      return QStringLiteral("waiting ") + qText(compactDuration(session.lastSeen(), now));
    case LiveSession::Activity::idle: return QStringLiteral("idle");
  }
  return QString();
}

ProjectDetailLook presentProjectDetail(const ProjectActivity& project,
                                       const std::vector<std::vector<Finding>>& findingGroups, ProjectLoads loads,
                                       std::string_view home, Date now) {
  ProjectDetailLook look{.title = qText(project.name()), .subtitle = qText(abbreviatePath(project.root, home))};

  ProjectCardLook agents = card("Agents", QStringLiteral("Running now"), Section::sessions, "Sessions");
  for (const LiveSession& session : project.sessions) agents.rows.push_back(sessionRow(session, now));
  agents.emptyText = QStringLiteral("No agents running here.");

  ProjectCardLook servers = card("Dev servers", std::nullopt, Section::ports, "Ports");
  for (const DevServer& server : project.servers) servers.rows.push_back(serverRow(server));
  servers.emptyText = QStringLiteral("No dev servers running here.");

  ProjectCardLook config = card("Config", std::nullopt, Section::config, "Config");
  for (const std::vector<Finding>& group : findingGroups) {
    if (!group.empty()) config.rows.push_back(findingGroupRow(group));
  }
  config.emptyText = QStringLiteral("No config issues in this project.");

  ProjectCardLook worktrees = card("Worktrees", std::nullopt, Section::worktrees, "Worktrees");
  for (const WorktreeInfo& worktree : project.worktrees) worktrees.rows.push_back(worktreeRow(worktree));
  worktrees.emptyText = loads.worktreesScanned ? QStringLiteral("No extra worktrees for this project.")
                                               : QStringLiteral("Open Worktrees to look for them.");

  ProjectCardLook usage = card("Token use", QStringLiteral("Last 30 days, at API prices"), Section::sessions, "Sessions");
  if (project.usage && project.usage->tokens != 0) usage.rows.push_back(usageRow(*project.usage));
  usage.emptyText = loads.transcriptsRead ? QStringLiteral("No agent sessions here in the last 30 days.")
                                          : QStringLiteral("Reading transcripts…");

  ProjectCardLook disk = card("Disk", QStringLiteral("Leftovers you could clear"), Section::disk, "Disk");
  for (const DiskItem& item : project.diskItems) disk.rows.push_back(diskRow(item));
  disk.emptyText =
      loads.diskMeasured ? QStringLiteral("Nothing to clear here.") : QStringLiteral("Open Disk to measure them.");

  look.cards = {std::move(agents), std::move(servers), std::move(config),
                std::move(worktrees), std::move(usage), std::move(disk)};
  return look;
}

}  // namespace lanternwick
