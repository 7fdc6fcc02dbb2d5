#pragma once

// The listening processes that are not dev servers, gathered into apps by
// process name for the other-listeners card, and what its collapsed header
// previews of them.

#include "LanternwickKit/System/DevServer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct ListenerApp {
  std::string name;                           // the processes' shared name; the app's identity
  std::optional<std::string> executablePath;  // the first process's
  std::optional<std::string> icon;            // the first process's app icon (see DevServer::appIcon)
  std::vector<std::int64_t> ports;            // ascending, each once (the lookup passes one server's as scanned)
  int processCount = 0;

  bool operator==(const ListenerApp&) const = default;
};

// One app per exact process name, in scan order of the names' first
// processes, then stably by lowest port (none counts as 0). Apps on the same
// lowest port go by name, so a rescan never swaps them.
std::vector<ListenerApp> listenerApps(const std::vector<DevServer>& servers);

// One process as an app of its own (the port lookup's rows).
ListenerApp listenerAppOf(const DevServer& server);

// What a row shows and speaks.
struct ListenerRowLook {
  std::string name;
  std::optional<std::string> processesText;  // "2 processes"; none for one
  std::vector<std::string> portChips;        // the first six ports, then "+3"
  std::string accessibleName;                // "postgres, ports 5432, 5433"

  bool operator==(const ListenerRowLook&) const = default;
};

ListenerRowLook presentListenerRow(const ListenerApp& app);

// The collapsed header's previews, largest first: candidate k holds the first
// k apps as "name :port" chips and, when apps are left out, "+rest" (or just
// the number of apps for k = 0); k runs from min(4, apps) down to 0.
std::vector<std::vector<std::string>> listenerPreviewCandidates(const std::vector<ListenerApp>& apps);
// The first candidate whose width fits the room, else the last.
std::size_t choosePreview(const std::vector<double>& candidateWidths, double room);

// The header's accessible name: "Other apps listening, 3".
std::string otherListenersAccessibleName(std::size_t appCount);

}  // namespace lanternwick
