// The servers' fixture keys: the scan's servers (development servers and the
// other listening apps alike, each with its status) and the running containers.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/System/Container.hpp"
#include "LanternwickKit/System/DevServer.hpp"

namespace lanternwick {

void readServers(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DevServer> servers;
  decodeInto(value, servers);
  setup.steps.push_back([servers = std::move(servers)](ModelHarness& harness) {
    harness.services().settings.portScan = [servers] {
      return servers;
    };
    harness.model().servers().refreshServers();
  });
}

// The running containers a container listing finds; the listing runs at once.
void readContainers(const DecodingNode& value, DemoSetup& setup) {
  std::vector<Container> containers;
  decodeInto(value, containers);
  setup.steps.push_back([containers = std::move(containers)](ModelHarness& harness) {
    harness.services().settings.hasContainers = true;
    harness.services().settings.containers = containers;
    harness.model().servers().refreshContainers(true);
  });
}

}  // namespace lanternwick
