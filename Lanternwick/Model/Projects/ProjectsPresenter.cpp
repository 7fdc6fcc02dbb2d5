/*
 * Builds what the Projects list and a single project's page show, as plain values computed afresh
 * on each call. presentProjectsList picks between loading, empty and filled, and uses
 * projectsSubtitle and filterProjects; presentProjectRow then describes one project with its
 * chips. For the page, presentProjectDetail creates six cards through card() and fills each with
 * its own row helper, such as serverRow or diskRow. Each row carries an id, a mark and the section
 * it leads to, and each card also gets a text for when it has no rows.
 */
#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/CompactNumber.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/MoneyText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

// A process number can be used again after its process ends, so the start time is added to tell
// the two apart. Session and server rows both take their id from here.
std::string processKey(const ProcessRecord& process) {
  return std::to_string(process.pid) + "@" + isoDateText(process.startTime);
}

ProjectDetailRowLook sessionRow(const LiveSession& session, Date now) {
  // Designated initialisers must follow the order in which the struct declares its fields; fields
  // left out, such as tone here, keep their defaults. With Mark::tool, markName holds a tool id
  // instead of a symbol name.
  return {.id = processKey(session.process),
          .title = session.toolName,
          .value = sessionStateText(session, now),
          .mark = ProjectDetailRowLook::Mark::tool,
          .markName = session.toolID,
          .target = Section::sessions};
}

ProjectDetailRowLook serverRow(const DevServer& server) {
  std::string value;
  // Joins the ports with single spaces. Ports 3000 and 3001 on a server left behind give ":3000
  // :3001  left behind".
  for (std::int64_t port : server.ports) value += (value.empty() ? ":" : " :") + std::to_string(port);
  if (server.isLeftBehind()) value += "  left behind";
  return {.id = processKey(server.process),
          .title = displaySafeText(server.command),
          .value = value,
          .markName = "server.rack",
          .tone = server.isLeftBehind() ? ProjectDetailRowLook::Tone::accent : ProjectDetailRowLook::Tone::ink3,
          .target = Section::ports};
}

// The group must not be empty, since front() on an empty vector is undefined; presentProjectDetail
// skips empty groups before calling. The first finding supplies the rule, title and severity for
// the whole group.
ProjectDetailRowLook findingGroupRow(const std::vector<Finding>& group) {
  const Finding& first = group.front();
  // A single finding shows no count, while three of the same rule show "3×".
  ProjectDetailRowLook row{.id = first.ruleID,
                           .title = first.title,
                           .value = group.size() == 1 ? std::string() : std::to_string(group.size()) + "\u00D7",
                           .target = Section::config,
                           .focusGroup = first.ruleID};
  switch (first.severity) {
    case Severity::error:
      row.markName = "xmark.octagon.fill";
      row.tone = ProjectDetailRowLook::Tone::red;
      break;
    case Severity::warning:
      row.markName = "exclamationmark.triangle.fill";
      row.tone = ProjectDetailRowLook::Tone::accent;
      break;
    case Severity::info:
      row.markName = "info.circle.fill";
      row.tone = ProjectDetailRowLook::Tone::blue;
      break;
  }
  return row;
}

ProjectDetailRowLook worktreeRow(const WorktreeInfo& worktree) {
  std::string value;
  // Changed files win over the merged state: a merged worktree with two changed files reads "2
  // changed". With neither, the value stays empty.
  if (worktree.status.changedFiles >= 1) {
    value = std::to_string(worktree.status.changedFiles) + " changed";
  } else if (worktree.status.isMerged) {
    value = "merged";
  }
  return {.id = worktree.path,
          .title = displaySafeText(worktree.name()),
          .value = value,
          .mark = ProjectDetailRowLook::Mark::tool,
          .markName = worktree.toolID,
          .target = Section::worktrees};
}

ProjectDetailRowLook usageRow(const UsageTotal& usage) {
  // A fixed id is enough because the token use card holds at most one row. A cost of zero leaves
  // the value empty instead of showing "about" with nothing spent.
  return {.id = "usage",
          .title = compactNumberText(usage.tokens, displayLocaleName()) + " tokens",
          .value = usage.cost > 0 ? "about " + formatUSD(usage.cost, 0, 0) : std::string(),
          .markName = "chart.bar.fill",
          .target = Section::sessions};
}

ProjectDetailRowLook diskRow(const DiskItem& item) {
  return {.id = item.id,
          .title = displaySafeText(item.title),
          .value = formatBytes(item.bytes),
          .markName = "internaldrive",
          .target = Section::disk};
}

// Both texts must be non-null, since strings are built from them. Nothing checks that targetName
// matches target, so a new card has to pass a pair that belongs together.
ProjectCardLook card(const char* title, std::optional<std::string> detail, Section target, const char* targetName) {
  return {.title = title,
          .detail = std::move(detail),
          .target = target,
          .buttonText = "Open " + std::string(targetName),
          .buttonName = std::string(title) + ": Open " + targetName};
}

}  // namespace

std::string projectsSubtitle(const std::vector<ProjectActivity>& projects) {
  const auto active = std::count_if(projects.begin(), projects.end(), [](const auto& p) { return p.isActive(); });
  std::string text = counted(projects.size(), "project", "projects");
  // A lone project gets no active part, even when it is active.
  if (projects.size() != 1 && active >= 1) text += ", " + std::to_string(active) + " active";
  return text;
}

std::vector<ProjectActivity> filterProjects(const std::vector<ProjectActivity>& projects, std::string_view search) {
  std::vector<ProjectActivity> shown;
  for (const ProjectActivity& project : projects) {
    // The search runs on the full root, not on the shortened path the row shows, so "home" matches
    // /home/me/code/shop even though the row displays it with "~".
    if (containsIgnoringCase(project.root, search)) shown.push_back(project);
  }
  return shown;
}

ProjectsListLook presentProjectsList(bool hasReport, const std::vector<ProjectActivity>& projects,
                                     std::string_view search) {
  ProjectsListLook look;
  // Before the first check the count is taken from an empty list, so projects passed in early
  // don't show up in the subtitle.
  look.subtitle = projectsSubtitle(hasReport ? projects : std::vector<ProjectActivity>{});
  if (!hasReport) return look;
  // Tests the full list, not the filtered one, so that a search without matches leads to noMatches
  // below and not to the empty state.
  if (projects.empty()) {
    look.content = ProjectsListLook::Content::noProjects;
    return look;
  }
  look.content = ProjectsListLook::Content::list;
  look.shown = filterProjects(projects, search);
  // There is at least one project at this point, so an empty result can only come from the search.
  look.noMatches = look.shown.empty();
  return look;
}

ProjectRowLook presentProjectRow(const ProjectActivity& project, std::string_view home) {
  using Tint = ProjectChipLook::Tint;
  ProjectRowLook look{.name = displaySafeText(project.name()),
                      .path = displaySafePath(project.root, home),
                      .symbol = project.isActive() ? "folder.fill" : "folder",
                      .accentTile = project.waitingCount() >= 1};
  // Chips appear in the order they are pushed. Waiting sessions are counted again among the
  // agents: three sessions with one waiting give "1 waiting" and "3 agents".
  if (const std::size_t waiting = project.waitingCount(); waiting >= 1)
    look.chips.push_back({std::to_string(waiting) + " waiting", Tint::accent});
  if (!project.sessions.empty())
    look.chips.push_back({counted(project.sessions.size(), "agent", "agents"), Tint::secondary});
  // One server left behind tints the chip, but its number still covers all the project's servers.
  if (!project.servers.empty()) {
    look.chips.push_back({counted(project.servers.size(), "server", "servers"),
                          project.leftBehindCount() >= 1 ? Tint::accent : Tint::secondary});
  }
  if (const std::size_t issues = project.issueCount(); issues >= 1)
    look.chips.push_back({counted(issues, "issue", "issues"), Tint::red});
  // Usage may be missing altogether, so it is tested before its tokens are read; zero tokens give
  // no chip either.
  if (project.usage && project.usage->tokens > 0)
    look.chips.push_back(
        {compactNumberText(project.usage->tokens, displayLocaleName()) + " tokens", Tint::secondary, true});
  if (const std::int64_t bytes = project.diskBytes(); bytes >= 1)
    look.chips.push_back({formatBytes(bytes), Tint::secondary, true});
  return look;
}

std::string sessionStateText(const LiveSession& session, Date now) {
  switch (session.activity) {
    case LiveSession::Activity::working: return "working";
    case LiveSession::Activity::waiting: return "waiting " + compactDuration(session.lastSeen(), now);
    case LiveSession::Activity::idle: return "idle";
  }
  // Reached only with a value outside the enum. The switch has no default, which lets compilers
  // warn when a new activity isn't handled.
  return {};
}

ProjectDetailLook presentProjectDetail(const ProjectActivity& project,
                                       const std::vector<std::vector<Finding>>& findingGroups, ProjectLoads loads,
                                       std::string_view home, Date now) {
  ProjectDetailLook look{.title = displaySafeText(project.name()), .subtitle = displaySafePath(project.root, home)};

  // Every card follows the same pattern: create it, add its rows, then set the empty text whether
  // or not rows were added.
  ProjectCardLook agents = card("Agents", "Running now", Section::sessions, "Sessions");
  for (const LiveSession& session : project.sessions) agents.rows.push_back(sessionRow(session, now));
  agents.emptyText = "No agents running here.";

  ProjectCardLook servers = card("Dev servers", std::nullopt, Section::ports, "Ports");
  for (const DevServer& server : project.servers) servers.rows.push_back(serverRow(server));
  servers.emptyText = "No dev servers running here.";

  ProjectCardLook config = card("Config", std::nullopt, Section::config, "Config");
  for (const std::vector<Finding>& group : findingGroups) {
    // findingGroupRow reads the group's first finding, so an empty group must not get there.
    if (!group.empty()) config.rows.push_back(findingGroupRow(group));
  }
  config.emptyText = "No config issues in this project.";

  ProjectCardLook worktrees = card("Worktrees", std::nullopt, Section::worktrees, "Worktrees");
  for (const WorktreeInfo& worktree : project.worktrees) worktrees.rows.push_back(worktreeRow(worktree));
  // The load flags choose only between empty texts. Rows are added whenever the project has data,
  // even if the flag is still false.
  worktrees.emptyText =
      loads.worktreesScanned ? "No extra worktrees for this project." : "Open Worktrees to look for them.";

  ProjectCardLook usage = card("Token use", "Last 30 days, at API prices", Section::sessions, "Sessions");
  // Usage with zero tokens gets no row, so the card falls back to its empty text as if there were
  // no usage.
  if (project.usage && project.usage->tokens != 0) usage.rows.push_back(usageRow(*project.usage));
  usage.emptyText = loads.transcriptsRead ? "No agent sessions here in the last 30 days." : "Reading transcripts…";

  ProjectCardLook disk = card("Disk", "Leftovers you could clear", Section::disk, "Disk");
  for (const DiskItem& item : project.diskItems) disk.rows.push_back(diskRow(item));
  disk.emptyText = loads.diskMeasured ? "Nothing to clear here." : "Open Disk to measure them.";

  // This order is the order of the cards on the page. The local cards are moved from here and must
  // not be read afterwards.
  look.cards = {std::move(agents),    std::move(servers), std::move(config),
                std::move(worktrees), std::move(usage),   std::move(disk)};
  return look;
}

}  // namespace lanternwick
