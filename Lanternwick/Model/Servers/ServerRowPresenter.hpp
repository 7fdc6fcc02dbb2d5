#pragma once

// What one server's row shows and which of its controls work, worked out
// from the server and the model's stops and CPU histories, so the widget
// only draws it and the rules are tested without a screen.

#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lanternwick {

struct ServerRowLook {
  // The colour the row's status and port stripe take.
  enum class Tone { accent, green, neutral };
  // What stands in the row's stop slot.
  enum class StopControl { stopButton, progress, protectedLabel };
  // What lies behind the row.
  enum class Background { leftBehindWash, hoverTintOnly };

  struct MenuItem {
    std::string text;  // empty for a divider
    bool enabled = true;
    bool isDivider() const { return text.empty(); }
    bool operator==(const MenuItem&) const = default;
  };

  // The port tab: ":" then the first port, or "–" without ports, then
  // " +N" for N further ports.
  std::string firstPort;
  std::string morePorts;  // "+2", or empty
  std::string portTabText() const { return ":" + firstPort + (morePorts.empty() ? "" : " " + morePorts); }
  // The tab's address; none makes the tab inert (a protected server, or one
  // without ports).
  std::optional<std::string> portTabURL;
  // What "Open in Browser" opens; none opens nothing.
  std::optional<std::string> openURL;

  std::string command;
  std::string statusText;
  std::string spokenDescription;
  // The row's buttons as a screen reader hears them: "Open :3000 in the
  // browser", "Show the folder of :3000", "Stop :3000".
  std::string openName;
  std::string revealName;
  std::string stopName;
  Tone statusTone = Tone::green;
  bool leftBehind = false;
  // The agent's tool id for its mark; none shows statusSymbol instead.
  std::optional<std::string> agentToolID;
  // Without an agent: "lock.shield" for a protected server, else "terminal";
  // empty with an agent.
  std::string statusSymbol;
  // How long the process has run ("12m"), after the status and a dot; empty
  // when its start is unknown.
  std::string uptimeText;

  std::vector<double> cpuHistory;
  Tone sparklineTone = Tone::green;
  std::string cpuText;     // "–" without a reading, else "12%"
  std::string memoryText;  // empty without a resident size

  // The folder "Show in Folder" reveals: the project's root, else the
  // process's working folder; none disables the button and drops the menu item.
  std::optional<std::string> folder;
  std::string processIDText;

  StopControl stopControl = StopControl::stopButton;
  bool stopIsAccent = false;  // the left-behind row's Stop stands out
  Background background = Background::hoverTintOnly;
  std::vector<MenuItem> menu;

  bool operator==(const ServerRowLook&) const = default;
};

// `uptime` how long the process has run, in the screens' compact form
// ("12m"); none when its start is unknown.
ServerRowLook presentServerRow(const DevServer& server, const std::unordered_set<ProcessIdentity>& stopping,
                               const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory,
                               const std::optional<std::string>& uptime = std::nullopt);

}  // namespace lanternwick
