#pragma once

// What the tray panel shows, worked out from the model's current values: the
// headline, the three tiles, the servers left behind, the agent rows and the
// first configuration error, and where the error row leads. Pure functions,
// so the panel only draws and its rules are tested without a screen.

#include "Lanternwick/Model/Section.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lanternwick {

// The colour a text or figure takes; the screen maps it to a design tone.
enum class PanelTone { neutral, accent, green, red };

// Free space known, a warning set (above 0) and the free bytes strictly
// below that many decimal gigabytes.
bool isLowOnSpace(std::optional<std::int64_t> freeBytes, std::int64_t warningGB);

// What the headline rolls up: the waiting agents (already past their alert
// time), the attention count that colours it, and the kinds of issue.
struct HeadlineInputs {
  int waitingAgents = 0;
  int attentionCount = 0;
  bool hasErrors = false;
  bool hasLeftBehind = false;
  bool isLowOnSpace = false;
};

struct PanelHeadline {
  std::string text;
  PanelTone tone = PanelTone::green;  // accent while anything needs the user
  bool operator==(const PanelHeadline&) const = default;
};

PanelHeadline panelHeadline(const HeadlineInputs& inputs);

// What the tiles read.
struct TileInputs {
  const std::vector<DevServer>& devServers;
  int leftBehindCount = 0;
  bool hasScannedPorts = false;
  bool hasDiskReport = false;
  std::int64_t reclaimableBytes = 0;
  std::optional<std::int64_t> freeSpace;
  std::int64_t lowSpaceWarningGB = 0;
  const std::optional<DoctorReport>& report;
};

struct PanelTile {
  Section section = Section::overview;
  std::string title;
  std::string value;  // "…" until its data came
  std::string detail;
  PanelTone tone = PanelTone::neutral;
  bool operator==(const PanelTile&) const = default;
};

// Servers, Disk and Config, in that order.
std::vector<PanelTile> panelTiles(const TileInputs& inputs);

// A size as a large figure and a small unit: "12.3 GB" gives "12.3" and "GB";
// nothing gives "0" and "".
std::pair<std::string, std::string> sizeParts(std::int64_t bytes);

// The servers left behind, in the model's order.
std::vector<DevServer> leftBehindServers(const std::vector<DevServer>& devServers);
// How many lines the left-behind list shows, and the Show-all text ("Show all
// 5…") when it holds more; none for four or fewer.
inline constexpr std::size_t panelStrayLines = 4;
std::optional<std::string> showAllText(std::size_t leftBehind);

struct StrayLineLook {
  ProcessIdentity id;
  std::string firstLine;    // ":3000 npm run dev", ": vite" without a port
  std::string projectName;  // "No project" without one
  std::string detail;       // the project, " · " and how long the server has run: "shop · 1m"
  enum class Control { stopButton, progress, none };
  Control control = Control::stopButton;
  std::string spokenDescription;
  // Its Stop as a screen reader hears it: "Stop :3000".
  std::string stopName;
  bool operator==(const StrayLineLook&) const = default;
};

StrayLineLook presentStrayLine(const DevServer& server, const std::unordered_set<ProcessIdentity>& stopping, Date now);

struct AgentRowLook {
  ProcessIdentity id;
  std::string toolID;
  std::string folder;  // the working folder's last name, or "Unknown folder"
  std::string pillText;
  enum class Motion { levels, ping, still };
  Motion motion = Motion::still;
  PanelTone tone = PanelTone::neutral;
  bool operator==(const AgentRowLook&) const = default;
};

// The first five sessions, waiting first, then working, then idle.
inline constexpr std::size_t panelAgentRows = 5;
std::vector<AgentRowLook> agentRows(std::vector<LiveSession> sessions);

struct ErrorRowLook {
  std::string ruleID;
  std::string title;
  std::string location;  // "~/code/app/.mcp.json:12"
  bool operator==(const ErrorRowLook&) const = default;
};

// The report's first finding of severity error, if any.
std::optional<ErrorRowLook> firstError(const std::optional<DoctorReport>& report, std::string_view home);

// Where the error row leads: when the current report still has the rule,
// that group focused and the Config screen; else nothing focused and the
// section already selected (Config when none).
struct FindingTarget {
  std::optional<std::string> focus;
  Section section = Section::config;
  bool operator==(const FindingTarget&) const = default;
};
FindingTarget findingTarget(const std::optional<DoctorReport>& report, std::string_view ruleID,
                            std::optional<Section> selection);

}  // namespace lanternwick
