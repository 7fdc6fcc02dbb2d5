/*
 * Builds everything one server's row shows, speaks and offers from the server itself and the
 * screen's state: which processes are being stopped, the CPU history and the uptime text. Both
 * lookups go by the server's process identity. Protection and being left behind are worked out
 * near the top, and most later choices of tone, symbol, control and menu follow from them.
 */
#include "Lanternwick/Model/Servers/ServerRowPresenter.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/System/DevServerText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <cmath>
#include <cstdio>

namespace lanternwick {
namespace {

// Stands in for a value that isn't there, such as a port or a CPU reading.
constexpr const char* enDash = "\u2013";

// No fraction digits, so no decimal separator the locale could change.
std::string percentText(double percent) {
  // Infinity and NaN would otherwise print as "inf%" or "nan%".
  if (!std::isfinite(percent)) return enDash;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

}  // namespace

ServerRowLook presentServerRow(const DevServer& server, const std::unordered_set<ProcessIdentity>& stopping,
                               const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory,
                               const std::optional<std::string>& uptime) {
  using Look = ServerRowLook;
  const bool isProtected = server.status == DevServer::Status::protected_;
  const ProcessIdentity identity = server.id();

  Look look;
  look.leftBehind = server.isLeftBehind();
  look.firstPort = server.ports.empty() ? enDash : std::to_string(server.ports.front());
  // Ports 3000, 3001 and 3002 show 3000 and "+2".
  if (server.ports.size() > 1) look.morePorts = "+" + std::to_string(server.ports.size() - 1);
  look.openURL = server.url();
  // A protected server's port tab gets no address, though openURL keeps it.
  if (!isProtected) look.portTabURL = look.openURL;

  look.command = displaySafeText(server.command);
  look.statusText = statusText(server);
  if (uptime) look.uptimeText = *uptime;
  look.spokenDescription = accessibilityDescription(server);
  // Each row has the same buttons: a screen reader hears which server each is for.
  const std::string which = server.ports.empty()
                                ? look.command + " (process " + std::to_string(server.process.pid) + ")"
                                : ":" + look.firstPort;
  look.openName = "Open " + which + " in the browser";
  look.revealName = "Show the folder of " + which;
  look.stopName = "Stop " + which;
  // Left behind is tested before protected, so accent wins if both hold.
  look.statusTone = look.leftBehind ? Look::Tone::accent : isProtected ? Look::Tone::neutral : Look::Tone::green;
  look.sparklineTone = look.statusTone;
  if (server.agent) {
    look.agentToolID = server.agent->toolID;
  } else {
    look.statusSymbol = isProtected ? "lock.shield" : "terminal";
  }

  // A process with no samples yet leaves the history empty.
  if (auto found = cpuHistory.find(identity); found != cpuHistory.end()) look.cpuHistory = found->second;
  look.cpuText = server.cpuPercent ? percentText(*server.cpuPercent) : enDash;
  if (server.process.residentBytes) {
    const std::uint64_t bytes = *server.process.residentBytes;
    // Clamped before the cast, which would make a larger unsigned value negative.
    look.memoryText = formatMemory(bytes > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(bytes));
  }

  if (server.project) {
    look.folder = server.project->root;
  } else if (server.process.cwd && !server.process.cwd->empty()) {
    look.folder = server.process.cwd;
  }
  look.processIDText = std::to_string(server.process.pid);

  // Protection is tested first, so a protected server shows its label even if it is in the
  // stopping set.
  look.stopControl = isProtected                   ? Look::StopControl::protectedLabel
                     : stopping.contains(identity) ? Look::StopControl::progress
                                                   : Look::StopControl::stopButton;
  look.stopIsAccent = look.leftBehind;
  look.background = look.leftBehind ? Look::Background::leftBehindWash : Look::Background::hoverTintOnly;

  look.menu.push_back({"Open in Browser", true});  // does nothing without an address
  if (look.folder) look.menu.push_back({"Show in Folder", true});
  look.menu.push_back({"Copy Process ID", true});
  look.menu.push_back({"", true});
  // Listed for protected servers too, with its flag false.
  look.menu.push_back({"Stop", !isProtected});
  return look;
}

}  // namespace lanternwick
