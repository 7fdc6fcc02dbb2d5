/*
 * Folds listening processes into one entry per process name and prepares what the card draws from
 * them. The grouping makes one pass over the scan, then fills in the ports and sorts, and the row
 * and preview functions work on its result. For the collapsed header, the candidates are built
 * first, the caller measures them, and the chosen index refers back to the same list.
 */
#include "Lanternwick/Model/Servers/ListenerApps.hpp"

#include "RuleEngine/Text/DisplayText.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace lanternwick {
namespace {

// Relies on the ports being ascending, as they are once the grouping below has assigned them.
std::int64_t lowestPort(const ListenerApp& app) { return app.ports.empty() ? 0 : app.ports.front(); }

std::string joinedPorts(const std::vector<std::int64_t>& ports) {
  std::string text;
  for (const std::int64_t port : ports) text += (text.empty() ? "" : ", ") + std::to_string(port);
  return text;
}

}  // namespace

std::vector<ListenerApp> listenerApps(const std::vector<DevServer>& servers) {
  std::vector<ListenerApp> apps;
  std::map<std::string, std::size_t> indexByName;
  std::map<std::string, std::set<std::int64_t>> portsByName;
  for (const DevServer& server : servers) {
    const std::string& name = server.process.name;
    // A new name is given the index its app is about to take, and a known name keeps its old one.
    // Indexes stay right while the vector grows, where pointers into it could dangle.
    auto [place, isNew] = indexByName.try_emplace(name, apps.size());
    if (isNew) apps.push_back({name, server.process.executablePath, server.appIcon, {}, 0});
    apps[place->second].processCount += 1;
    portsByName[name].insert(server.ports.begin(), server.ports.end());
  }
  // The set sorts and removes duplicates: processes on {5433, 5432} and {5432} give 5432, 5433.
  // This must precede the sort, which reads the first port.
  for (ListenerApp& app : apps) app.ports.assign(portsByName[app.name].begin(), portsByName[app.name].end());
  std::ranges::stable_sort(apps, [](const ListenerApp& a, const ListenerApp& b) {
    if (lowestPort(a) != lowestPort(b)) return lowestPort(a) < lowestPort(b);
    return a.name < b.name;
  });
  return apps;
}

ListenerApp listenerAppOf(const DevServer& server) {
  return {server.process.name, server.process.executablePath, server.appIcon, server.ports, 1};
}

ListenerRowLook presentListenerRow(const ListenerApp& app) {
  ListenerRowLook look;
  look.name = displaySafeText(app.name);
  if (app.processCount >= 2) look.processesText = std::to_string(app.processCount) + " processes";
  constexpr std::size_t shownPorts = 6;
  for (std::size_t index = 0; index < app.ports.size() && index < shownPorts; ++index) {
    look.portChips.push_back(std::to_string(app.ports[index]));
  }
  // Nine ports give six chips and "+3", while the accessible name below still lists all nine.
  if (app.ports.size() > shownPorts) look.portChips.push_back("+" + std::to_string(app.ports.size() - shownPorts));
  look.accessibleName = look.name + (app.ports.size() == 1 ? ", port " : ", ports ") + joinedPorts(app.ports);
  return look;
}

std::vector<std::vector<std::string>> listenerPreviewCandidates(const std::vector<ListenerApp>& apps) {
  std::vector<std::vector<std::string>> candidates;
  const std::size_t count = apps.size();
  const std::size_t most = std::min<std::size_t>(4, count);
  // Testing before the decrement lets the unsigned counter reach 0 and stop there. Two apps give k
  // = 2, 1, 0.
  for (std::size_t k = most + 1; k-- > 0;) {
    std::vector<std::string> chips;
    for (std::size_t index = 0; index < k; ++index) {
      const ListenerApp& app = apps[index];
      chips.push_back(displaySafeText(app.name) + " :" +
                      (app.ports.empty() ? std::string() : std::to_string(app.ports.front())));
    }
    // With five apps, k = 4 ends in "+1" and k = 0 is just "5". With no apps the only candidate is
    // an empty list.
    if (k < count) chips.push_back(k >= 1 ? "+" + std::to_string(count - k) : std::to_string(count));
    candidates.push_back(std::move(chips));
  }
  return candidates;
}

std::size_t choosePreview(const std::vector<double>& candidateWidths, double room) {
  for (std::size_t index = 0; index < candidateWidths.size(); ++index) {
    if (candidateWidths[index] <= room) return index;
  }
  // An empty list also gives 0, so the caller must not index with it unchecked.
  return candidateWidths.empty() ? 0 : candidateWidths.size() - 1;
}

std::string otherListenersAccessibleName(std::size_t appCount) {
  return "Other apps listening, " + std::to_string(appCount);
}

}  // namespace lanternwick
