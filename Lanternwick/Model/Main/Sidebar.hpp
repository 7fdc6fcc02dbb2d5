#pragma once

// What the main window's sidebar shows: one row per section with its count
// or size, and the status card at the bottom. Pure: facts in, texts out.

#include "Lanternwick/Model/Section.hpp"
#include "LanternwickKit/Config/Doctor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class AppModel;

// The model's state the rows are counted from.
struct SidebarFacts {
  std::optional<Section> selection;
  int activeProjects = 0;
  bool hasScannedSessions = false;
  int liveSessions = 0;
  bool hasScannedPorts = false;
  int leftBehind = 0;
  int devServers = 0;
  bool hasDiskReport = false;
  std::int64_t reclaimableBytes = 0;
  std::optional<int> worktrees;  // none until scanned once
  std::optional<int> findings;   // none without a report
  bool findingsNeedYou = false;  // an error or a warning among them

  static SidebarFacts of(const AppModel& model);
};

struct NavRowText {
  Section section = Section::overview;
  std::string title;
  std::string symbol;
  std::string meta;  // empty: nothing to show
  bool metaNeedsYou = false;
  bool selected = false;
  // "Ports, 2", or the title alone without a count.
  std::string accessibleName;

  bool operator==(const NavRowText&) const = default;
};

// The eight rows in section order; no selection selects Overview.
std::vector<NavRowText> navRows(const SidebarFacts& facts);

struct SidebarStatus {
  std::string text;                // "Checking your projects", "Watching 3 projects"
  std::vector<std::string> tools;  // the installed tools' identifiers, in the report's order

  bool operator==(const SidebarStatus&) const = default;
};

SidebarStatus sidebarStatus(const std::optional<DoctorReport>& report);

}  // namespace lanternwick
