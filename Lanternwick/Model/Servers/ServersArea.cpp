#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <unordered_set>

namespace lanternwick {

ServersArea::ServersArea(ModelContext& context, QObject* parent)
    : Area(parent), context_(context), portActions_(context.services.serverStopper()) {}

void ServersArea::appendSample(std::vector<double>& history, double sample) {
  history.push_back(sample);
  if (history.size() > historyLength) history.erase(history.begin(), history.end() - historyLength);
}

std::vector<DevServer> ServersArea::devServers() const {
  std::vector<DevServer> found;
  for (const auto& server : servers_)
    if (server.isDevServer) found.push_back(server);
  return found;
}

std::vector<DevServer> ServersArea::otherListeners() const {
  std::vector<DevServer> found;
  for (const auto& server : servers_)
    if (!server.isDevServer) found.push_back(server);
  return found;
}

int ServersArea::leftBehindCount() const {
  int count = 0;
  for (const auto& server : servers_) count += server.isDevServer && server.isLeftBehind() ? 1 : 0;
  return count;
}

void ServersArea::applyScan(std::vector<DevServer> scanned, const std::vector<ProcessIdentity>& liveIdentities) {
  setServers(std::move(scanned));
  setHasScannedPorts(true);
  std::vector<std::pair<ProcessIdentity, std::optional<double>>> samples;
  double cpu = 0;
  double memory = 0;
  for (const auto& server : servers_) {
    if (!server.isDevServer) continue;
    samples.emplace_back(server.id(), server.cpuPercent);
    cpu += server.cpuPercent.value_or(0);
    memory += static_cast<double>(server.process.residentBytes.value_or(0));
  }
  recordCPUSamples(samples, liveIdentities);
  changeServerCPUHistory([&](auto& history) { appendSample(history, cpu); });
  changeServerMemoryHistory([&](auto& history) { appendSample(history, memory); });
}

void ServersArea::recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples,
                                   const std::vector<ProcessIdentity>& liveIdentities) {
  std::unordered_set<ProcessIdentity> live(liveIdentities.begin(), liveIdentities.end());
  auto history = cpuHistory_;
  for (const auto& [identity, cpu] : samples) {
    live.insert(identity);
    if (cpu) appendSample(history[identity], *cpu);
  }
  for (const auto& server : servers_)
    if (server.isDevServer) live.insert(server.id());
  std::erase_if(history, [&](const auto& entry) { return !live.contains(entry.first); });
  setCpuHistory(std::move(history));
}

QFuture<StopOutcome> ServersArea::stop(const DevServer& server) {
  const ProcessIdentity identity = server.id();
  changeStopping([&](auto& stopping) { stopping.insert(identity); });
  auto job = context_.tasks.run(Priority::blocking, [stopper = portActions_, server] { return stopper->stop(server); });
  auto outcome = std::make_shared<QPromise<StopOutcome>>();
  QFuture<StopOutcome> result = outcome->future();
  outcome->start();
  Tasks::apply(job, this, [this, identity, outcome](StopOutcome stopped) {
    changeStopping([&](auto& stopping) { stopping.erase(identity); });
    outcome->addResult(std::move(stopped));
    outcome->finish();
  });
  return result;
}

QFuture<void> ServersArea::refreshContainers(bool force, std::shared_ptr<ContainerService> scanner,
                                             std::vector<std::int64_t> protectedPorts) {
  const Date now = context_.clock.now();
  if (!force && lastContainerScan_ && now - *lastContainerScan_ < std::chrono::duration<double>(containerInterval)) return Tasks::finished();
  if (!scanner) return Tasks::finished();
  setLastContainerScan(now);
  // The container tool is a child process the job waits on.
  auto job = context_.tasks.run(Priority::blocking, [scanner = std::move(scanner), ports = std::move(protectedPorts)] {
    return scanner->scan(ports);
  });
  return Tasks::apply(job, this, [this](std::optional<std::vector<Container>> listed) { setContainers(std::move(listed)); });
}

}  // namespace lanternwick
