/*
 * Builds the sidebar's texts in two steps: `SidebarFacts::of` reads the model into a plain struct,
 * and `navRows` turns that struct into rows without touching the model. The facts keep "not
 * scanned yet" apart from a count of zero, though both leave a row without a count. The status
 * card takes a separate path, from the doctor report straight to its text.
 */
#include "Lanternwick/Model/Main/Sidebar.hpp"

#include "Lanternwick/Model/AppModel.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"

#include <algorithm>
#include <array>

namespace lanternwick {
namespace {

// Zero and negative counts give an empty string, which `navRows` takes as "no count": 0 gives "",
// 3 gives "3".
std::string countText(int count) { return count > 0 ? std::to_string(count) : std::string(); }

// A section gets a row only if it is listed here, so a new one needs an entry and a larger size as
// well as a case in `navRows`.
constexpr std::array<Section, 8> sectionOrder{Section::overview, Section::projects, Section::sessions,
                                              Section::ports,    Section::disk,     Section::worktrees,
                                              Section::config,   Section::settings};

}  // namespace

SidebarFacts SidebarFacts::of(const AppModel& model) {
  SidebarFacts facts;
  facts.selection = model.selection();
  // Kept in a local so that both iterators of the count below come from the same vector.
  const std::vector<ProjectActivity> projects = model.projectActivity();
  facts.activeProjects =
      static_cast<int>(std::count_if(projects.begin(), projects.end(), [](const auto& p) { return p.isActive(); }));
  facts.hasScannedSessions = model.sessions().hasScannedSessions();
  facts.liveSessions = static_cast<int>(model.sessions().liveSessions().size());
  facts.hasScannedPorts = model.servers().hasScannedPorts();
  facts.leftBehind = model.servers().leftBehindCount();
  facts.devServers = static_cast<int>(model.servers().devServers().size());
  facts.hasDiskReport = model.disk().diskReport().has_value();
  facts.reclaimableBytes = facts.hasDiskReport ? model.disk().reclaimableBytes() : 0;
  // Stays unset until there is a list; an empty list gives 0.
  if (model.worktrees().worktrees()) facts.worktrees = static_cast<int>(model.worktrees().worktrees()->size());
  if (const auto& report = model.config().report()) {
    facts.findings = static_cast<int>(report->findings.size());
    // Findings that are only notes are counted but don't ask for attention.
    facts.findingsNeedYou = std::any_of(report->findings.begin(), report->findings.end(), [](const Finding& f) {
      return f.severity == Severity::error || f.severity == Severity::warning;
    });
  }
  return facts;
}

std::vector<NavRowText> navRows(const SidebarFacts& facts) {
  const Section selected = facts.selection.value_or(Section::overview);
  std::vector<NavRowText> rows;
  for (Section section : sectionOrder) {
    NavRowText row;
    row.section = section;
    row.title = std::string(sectionTitle(section));
    row.symbol = std::string(sectionSymbol(section));
    row.selected = section == selected;
    switch (section) {
      case Section::overview:
      case Section::settings: break;
      case Section::projects: row.meta = countText(facts.activeProjects); break;
      case Section::sessions:
        if (facts.hasScannedSessions) row.meta = countText(facts.liveSessions);
        break;
      case Section::ports:
        // Servers left behind take the place of the total: 2 left behind among 5 shows "2" and is
        // flagged, none among 5 shows "5" unflagged.
        if (facts.hasScannedPorts) row.meta = countText(facts.leftBehind > 0 ? facts.leftBehind : facts.devServers);
        row.metaNeedsYou = facts.hasScannedPorts && facts.leftBehind > 0;
        break;
      case Section::disk:
        // Tested here because `countText`, which drops zeros for the other rows, isn't used for
        // sizes.
        if (facts.hasDiskReport && facts.reclaimableBytes != 0) row.meta = formatBytes(facts.reclaimableBytes);
        break;
      case Section::worktrees:
        if (facts.worktrees) row.meta = countText(*facts.worktrees);
        break;
      case Section::config:
        if (facts.findings) row.meta = countText(*facts.findings);
        row.metaNeedsYou = facts.findings.has_value() && facts.findingsNeedYou;
        break;
    }
    // Has to follow the switch, which fills `meta`.
    row.accessibleName = row.meta.empty() ? row.title : row.title + ", " + row.meta;
    rows.push_back(std::move(row));
  }
  return rows;
}

// A report without projects still counts as a finished check and reads "Watching 0 projects"; only
// a missing report reads as checking.
SidebarStatus sidebarStatus(const std::optional<DoctorReport>& report) {
  if (!report) return {"Checking your projects", {}};
  const std::size_t projects = report->projects.size();
  return {projects == 1 ? std::string("Watching 1 project") : "Watching " + std::to_string(projects) + " projects",
          report->installedTools};
}

}  // namespace lanternwick
