/*
 * Runs port scans, stops and container listings on the context's task pool and brings each result
 * back to this object, where the fields are changed. A refresh stores the scan, lets the root
 * react, may list the containers, then stops servers left behind one by one and scans a last time.
 * Manual and automatic stops share `stop`, which keeps the server's identity in `stopping_` from
 * the request until its outcome, so neither path starts on a server the other is stopping.
 */
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QMetaObject>

#include <unordered_set>

namespace lanternwick {

ServersArea::ServersArea(ModelContext& context, Hooks hooks, QObject* parent)
    : AreaOf(parent), context_(context), hooks_(std::move(hooks)), portActions_(context.services.serverStopper()) {}

// Trims from the front, so the oldest samples go first. The size check must come before the erase:
// with fewer than 40 samples, `end() - historyLength` would point before the beginning. A 41st
// sample drops one.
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

// A server without a CPU reading counts as 0 in the total but adds nothing to its own history:
// readings of 12, none and 3 give a total of 15. An empty scan still appends a total of 0.
void ServersArea::applyScan(std::vector<DevServer> scanned, const std::vector<ProcessIdentity>& liveIdentities) {
  // Stored first because the loop below and `recordCPUSamples` read `servers_`, and `scanned` is
  // empty after the move.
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

// Edits a copy of the histories and stores it once at the end, so observers don't see a state that
// is appended but not yet pruned.
void ServersArea::recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples,
                                   const std::vector<ProcessIdentity>& liveIdentities) {
  std::unordered_set<ProcessIdentity> live(liveIdentities.begin(), liveIdentities.end());
  auto history = cpuHistory_;
  for (const auto& [identity, cpu] : samples) {
    live.insert(identity);
    // The index creates the entry at the first real reading; a process that reports none gets no
    // empty history.
    if (cpu) appendSample(history[identity], *cpu);
  }
  // Samples can come from the live sessions alone. Without this loop such a call would drop the
  // history of each dev server it doesn't mention.
  for (const auto& server : servers_)
    if (server.isDevServer) live.insert(server.id());
  std::erase_if(history, [&](const auto& entry) { return !live.contains(entry.first); });
  setCpuHistory(std::move(history));
}

QFuture<StopOutcome> ServersArea::stop(const DevServer& server) {
  const ProcessIdentity identity = server.id();
  // Marked before the job starts, so a second request made while this one runs already finds the
  // identity.
  changeStopping([&](auto& stopping) { stopping.insert(identity); });
  auto job = context_.tasks.run(Priority::blocking, [stopper = portActions_, server] { return stopper->stop(server); });
  auto outcome = std::make_shared<QPromise<StopOutcome>>();
  QFuture<StopOutcome> result = outcome->future();
  outcome->start();
  Tasks::apply(job, this, [this, identity, outcome](StopOutcome stopped) {
    // Cleared before the promise finishes, so whoever waits on the future no longer sees this
    // server as stopping.
    changeStopping([&](auto& stopping) { stopping.erase(identity); });
    outcome->addResult(std::move(stopped));
    outcome->finish();
  });
  return result;
}

QFuture<void> ServersArea::refreshContainers(bool force, std::shared_ptr<ContainerService> scanner,
                                             std::vector<std::int64_t> protectedPorts) {
  const Date now = context_.clock.now();
  // The bound is exclusive: 6 s after the last listing this returns at once, at exactly 10 s it
  // lists again.
  if (!force && lastContainerScan_ && now - *lastContainerScan_ < std::chrono::duration<double>(containerInterval))
    return Tasks::finished();
  if (!scanner) return Tasks::finished();
  // Stamped at the start, not at the end, so unforced calls are held back while the tool still
  // runs and after a listing that failed. A call without a scanner has returned above and leaves
  // the time alone.
  setLastContainerScan(now);
  // The container tool is a child process the job waits on.
  auto job = context_.tasks.run(Priority::blocking, [scanner = std::move(scanner), ports = std::move(protectedPorts)] {
    return scanner->scan(ports);
  });
  return Tasks::apply(job, this,
                      [this](std::optional<std::vector<Container>> listed) { setContainers(std::move(listed)); });
}

void ServersArea::viewerAppeared() {
  setLiveViewers(liveViewers_ + 1);
  // Only the step from 0 to 1 asks for a scan; further screens just raise the count.
  if (liveViewers_ == 1)
    QMetaObject::invokeMethod(
        this, [this] { refreshServers(); }, Qt::QueuedConnection);
}

// Kept at 0 or above: at -1 the next screen would bring the count to 0, and the scan for the first
// viewer wouldn't run.
void ServersArea::viewerDisappeared() { setLiveViewers(std::max(0, liveViewers_ - 1)); }

QFuture<void> ServersArea::scanThen(std::function<QFuture<void>(std::vector<DevServer>)> then) {
  if (!portScanner_ || !hooks_.pack()) return Tasks::finished();
  // The ports are read here, on the calling thread, and copied into the job, so the job never
  // calls the hooks.
  auto job = context_.tasks.run(
      Priority::utility, [scanner = portScanner_, ports = hooks_.protectedPorts()] { return scanner->scan(ports); });
  return Tasks::apply(job, this, std::move(then));
}

QFuture<void> ServersArea::refreshServers() {
  return scanThen([this](std::vector<DevServer> scanned) {
    // Stored before `scanStored`, so the root's hook reads the new servers.
    applyScan(std::move(scanned), hooks_.liveIdentities());
    hooks_.scanStored();
    // This future is dropped on purpose of order: the refresh neither waits for the container tool
    // nor fails with it.
    if (liveViewers_ > 0) refreshContainers(false);
    return autoStopLeftBehindServers();
  });
}

void ServersArea::recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples) {
  recordCPUSamples(samples, hooks_.liveIdentities());
}

QFuture<void> ServersArea::autoStopLeftBehindServers() {
  const std::optional<std::int64_t> afterHours = hooks_.autoStopAfterHours();
  if (!afterHours) return Tasks::finished();
  // Shared because the list must live through a chain of continuations, each of which handles one
  // index.
  auto candidates = std::make_shared<std::vector<DevServer>>(
      NotificationPolicy().autoStopCandidates(servers_, context_.clock.now(), *afterHours));
  std::erase_if(*candidates, [&](const DevServer& server) {
    return wasAutoStopTried(server.id()) || stopping_.contains(server.id());
  });
  if (candidates->empty()) return Tasks::finished();
  return autoStopNext(candidates, 0);
}

// One server after another, never two at once; then one rescan.
QFuture<void> ServersArea::autoStopNext(std::shared_ptr<std::vector<DevServer>> candidates, std::size_t index) {
  // With three candidates, indexes 0 to 2 each stop one server and index 3 scans.
  if (index == candidates->size()) {
    return scanThen([this](std::vector<DevServer> scanned) {
      // Only the list is replaced. Going through `applyScan` would add a second history point for
      // one refresh.
      setServers(std::move(scanned));
      return Tasks::finished();
    });
  }
  const DevServer server = (*candidates)[index];
  // Marked before the outcome is known, so a refused or failed stop isn't tried again at the next
  // refresh.
  markAutoStopTried(server.id());
  // Uses `stop` rather than `stopServer`, which would rescan after each server and enter the
  // automatic stop again.
  return Tasks::apply(stop(server), this, [this, server, candidates, index](StopOutcome outcome) {
    if (outcome.kind == StopOutcome::Kind::stopped) {
      const auto started =
          std::chrono::duration_cast<std::chrono::seconds>(server.process.startTime.time_since_epoch());
      std::string body = displaySafeText(server.command, NotificationPolicy::longestName);
      if (server.project) body += " in " + displaySafeText(server.project->name, NotificationPolicy::longestName);
      body += " had held ";
      body += server.ports.empty() ? std::string("its port") : "port " + std::to_string(server.ports.front());
      body += " since its session ended. Lanternwick stopped it.";
      context_.notifier.post({PendingNotification::Kind::autoStopped,
                              "auto-stop:" + std::to_string(server.process.pid) + "@" + std::to_string(started.count()),
                              "Stopped a server left running", body});
    }
    return autoStopNext(candidates, index + 1);
  });
}

QFuture<void> ServersArea::stopServer(const DevServer& server) {
  // Finishes at once, without waiting for the stop already under way.
  if (stopping_.contains(server.id())) return Tasks::finished();
  return Tasks::apply(stop(server), this, [this, server](StopOutcome outcome) {
    if (outcome.kind == StopOutcome::Kind::refused || outcome.kind == StopOutcome::Kind::failed) {
      std::string ports;
      for (auto port : server.ports) ports += (ports.empty() ? "" : ", ") + std::to_string(port);
      hooks_.setLastError("Couldn't stop " + displaySafeText(server.command) + " on port " + ports + ". " +
                          outcome.message);
    }
    return refreshServers();
  });
}

// `stopServer` marks its server before it returns, so a server listed twice is stopped once. Each
// stop does its own rescan, and the joint future waits for all of them.
QFuture<void> ServersArea::stopServers(const std::vector<DevServer>& servers) {
  QList<QFuture<void>> stops;
  for (const auto& server : servers)
    if (server.status != DevServer::Status::protected_) stops.append(stopServer(server));
  if (stops.isEmpty()) return Tasks::finished();
  return Tasks::apply(QtFuture::whenAll(stops.begin(), stops.end()), this, [](QList<QFuture<void>>) {});
}

QFuture<void> ServersArea::stopLeftBehindServers() {
  std::vector<DevServer> leftBehind;
  for (const auto& server : devServers())
    if (server.isLeftBehind()) leftBehind.push_back(server);
  return stopServers(leftBehind);
}

std::shared_ptr<ContainerService> ServersArea::containerScanner() const {
  const std::optional<RulePack>& pack = hooks_.pack();
  if (!pack) return nullptr;
  return context_.services.containers(*pack, context_.home);
}

QFuture<void> ServersArea::refreshContainers(bool force) {
  if (!hooks_.pack()) return Tasks::finished();
  return refreshContainers(force, containerScanner(), hooks_.protectedPorts());
}

QFuture<std::optional<std::string>> ServersArea::stopContainer(const Container& container) {
  auto scanner = containerScanner();
  if (!scanner) return QtFuture::makeReadyFuture(std::optional<std::string>());
  auto job = context_.tasks.run(Priority::blocking, [scanner, container] { return scanner->stop(container); });
  auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
  QFuture<std::optional<std::string>> result = promise->future();
  promise->start();
  Tasks::apply(job, this, [this, promise](std::optional<std::string> failure) {
    // Forced, since the last listing may be under 10 s old. It runs after a failed stop too, and
    // the failure is carried along until the new list is stored.
    return Tasks::apply(refreshContainers(true), this, [promise, failure] {
      promise->addResult(failure);
      promise->finish();
    });
  });
  return result;
}

}  // namespace lanternwick
