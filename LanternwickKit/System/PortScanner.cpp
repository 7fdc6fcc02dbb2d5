/*
 * Swaps each fresh reading with the one kept from the scan before and hands both to an analyzer
 * built for that call.
 */
#include "LanternwickKit/System/PortScanner.hpp"

#include "LanternwickKit/System/PortAnalyzer.hpp"

#include <set>

namespace lanternwick {

// The resolver takes `home` before the last initializer moves it away; members initialise in
// declaration order, so resolver_ must stay declared ahead of home_.
PortScanner::PortScanner(RulePack pack, const ProcessTable& table, std::string home)
    : pack_(std::move(pack)),
      table_(table),
      resolver_(std::make_shared<ProjectResolver>(home)),
      home_(std::move(home)) {}

std::vector<DevServer> PortScanner::scan(const std::vector<std::int64_t>& protectedPorts) {
  ProcessSnapshot snapshot = table_.snapshot(PortAnalyzer::environmentKeys(pack_));
  std::optional<ProcessSnapshot> previous;
  {
    // Held only for the swap, so overlapping scans never wait for each other's analysis.
    std::lock_guard guard(lock_);
    previous = std::exchange(previous_, snapshot);
  }
  std::shared_ptr<ProjectResolver> resolver = resolver_;
  PortAnalyzer analyzer(pack_, std::set<std::int64_t>(protectedPorts.begin(), protectedPorts.end()), home_,
                        [resolver](const std::string& folder) { return resolver->resolve(folder); });
  return analyzer.analyze(snapshot, previous ? &*previous : nullptr);
}

}  // namespace lanternwick
