// The servers' fixture keys: the scan's servers (development servers and the
// other listening apps alike, each with its status).

#include "Lanternwick/Demo/DemoFields.hpp"

#include "LanternwickKit/System/DevServer.hpp"

namespace lanternwick {

void readServers(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DevServer> servers;
  decodeInto(value, servers);
  setup.steps.push_back([servers = std::move(servers)](ModelHarness& harness) {
    harness.services().settings.portScan = [servers] { return servers; };
    harness.model().refreshServers();
  });
}

}  // namespace lanternwick
