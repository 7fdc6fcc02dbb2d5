#pragma once

// What the Projects screen and one project's page show, worked out from the
// model's projects: the list's subtitle, search and rows with their chips,
// and the page's six cards with their rows, figures, marks and the screens
// they lead to.

#include "Lanternwick/Model/Section.hpp"
#include "LanternwickKit/Attention/ProjectActivity.hpp"
#include "RuleEngine/RulePack/Finding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// "1 project" for exactly one project, else "<n> projects" followed by
// ", <m> active" when m of them have a session or a server. Every project
// counts, whatever a search shows.
std::string projectsSubtitle(const std::vector<ProjectActivity>& projects);

// The projects whose whole root holds the search text, compared without
// regard to case and used as typed (a single space already filters), in the
// given order; an empty text keeps them all.
std::vector<ProjectActivity> filterProjects(const std::vector<ProjectActivity>& projects, std::string_view search);

struct ProjectsListLook {
  // Before the first check: only a spinner. After it, without a single
  // project: the empty state. Else the list.
  enum class Content { loading, noProjects, list };

  Content content = Content::loading;
  std::string subtitle;
  std::vector<ProjectActivity> shown;  // the projects the search lets through
  bool noMatches = false;              // the list, emptied by the search
};

ProjectsListLook presentProjectsList(bool hasReport, const std::vector<ProjectActivity>& projects,
                                     std::string_view search);

struct ProjectChipLook {
  enum class Tint { secondary, accent, red };

  std::string text;
  Tint tint = Tint::secondary;
  bool monospaced = false;

  bool operator==(const ProjectChipLook&) const = default;
};

struct ProjectRowLook {
  std::string name;
  std::string path;         // the root with "~"
  std::string symbol;       // "folder.fill" while active, else "folder"
  bool accentTile = false;  // a session waits
  // Waiting, agents, servers, issues, tokens, disk: each only when there is
  // something to say.
  std::vector<ProjectChipLook> chips;

  bool operator==(const ProjectRowLook&) const = default;
};

ProjectRowLook presentProjectRow(const ProjectActivity& project, std::string_view home);

// A live session's state: "working", "idle", or "waiting " and how long
// since its last activity (or its start, without one).
std::string sessionStateText(const LiveSession& session, Date now);

struct ProjectDetailRowLook {
  enum class Mark { tool, symbol };
  enum class Tone { ink3, accent, red, blue };

  std::string id;
  std::string title;
  std::string value;
  Mark mark = Mark::symbol;
  std::string markName;  // a tool id or a symbol name
  Tone tone = Tone::ink3;
  // The screen a click leads to, and for a finding group the rule the Config
  // screen scrolls to (set before the screen changes).
  Section target = Section::overview;
  std::optional<std::string> focusGroup;

  bool operator==(const ProjectDetailRowLook&) const = default;
};

struct ProjectCardLook {
  std::string title;
  std::optional<std::string> detail;
  Section target = Section::overview;
  std::string buttonText;  // "Open Sessions"
  std::string buttonName;  // as a screen reader hears it: "Token use: Open Sessions"
  std::vector<ProjectDetailRowLook> rows;
  std::string emptyText;  // shown without rows

  bool operator==(const ProjectCardLook&) const = default;
};

struct ProjectDetailLook {
  std::string title;
  std::string subtitle;                // the root with "~"
  std::vector<ProjectCardLook> cards;  // agents, servers, config, worktrees, token use, disk

  bool operator==(const ProjectDetailLook&) const = default;
};

// Which of the model's loads have given their answer; until then a card
// says where to go, or that it is reading.
struct ProjectLoads {
  bool worktreesScanned = false;
  bool transcriptsRead = false;
  bool diskMeasured = false;
};

// `findingGroups` are the project's findings as the design system groups
// them (one list per rule, most serious first), each list non-empty.
ProjectDetailLook presentProjectDetail(const ProjectActivity& project,
                                       const std::vector<std::vector<Finding>>& findingGroups, ProjectLoads loads,
                                       std::string_view home, Date now);

}  // namespace lanternwick
