#pragma once

// The model's servers, their CPU and memory histories, stops and containers:
// the scan and what follows it (the samples, the automatic stop of servers
// left behind), the stops the screens ask for, and the live screens' count.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "LanternwickKit/System/Container.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/PortActions.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <QFuture>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lanternwick {

class ServersArea final : public AreaOf<ServersArea> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field {
    servers,
    hasScannedPorts,
    stopping,
    liveViewers,
    cpuHistory,
    serverCPUHistory,
    serverMemoryHistory,
    containers,
    lastContainerScan
  };
  Q_ENUM(Field)

  // What the root lends: its rule pack and settings, its live sessions, what
  // follows a stored scan there (notifications, the widget) and its error
  // line; each does nothing (or answers none) until given.
  struct Hooks {
    // None until a pack is loaded: then nothing is scanned.
    std::function<const std::optional<RulePack>&()> pack = []() -> const std::optional<RulePack>& {
      static const std::optional<RulePack> none;
      return none;
    };
    // The ports the settings and the pack protect; asked only with a pack.
    std::function<std::vector<std::int64_t>()> protectedPorts = [] {
      return std::vector<std::int64_t>();
    };
    // After how many hours a left-behind server is stopped; none while the
    // automatic stop is off.
    std::function<std::optional<std::int64_t>()> autoStopAfterHours = [] {
      return std::optional<std::int64_t>();
    };
    // The live sessions' processes, which keep their CPU history too.
    std::function<std::vector<ProcessIdentity>()> liveIdentities = [] {
      return std::vector<ProcessIdentity>();
    };
    // Runs once each scan is stored, before the automatic stop.
    std::function<void()> scanStored = [] {
    };
    std::function<void(std::optional<std::string>)> setLastError = [](std::optional<std::string>) {
    };
  };

  ServersArea(ModelContext& context, Hooks hooks, QObject* parent = nullptr);

  // The context the screens read the clock and the home folder from.
  const ModelContext& context() const { return context_; }

  // A live screen opened or closed. The first one to open asks for a scan
  // at the next turn of the event loop.
  void viewerAppeared();
  void viewerDisappeared();

  // Scans, stores the scan (see `applyScan`), lets the root follow it,
  // lists the containers while a live screen shows, and then stops the
  // servers left behind longer than the settings allow, one after another,
  // and scans once more. Nothing without a scanner or a pack.
  QFuture<void> refreshServers();
  // The live sessions' CPU samples, kept beside the servers' (see the other
  // `recordCPUSamples`).
  void recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples);
  // Servers left behind past the settings' hours, each tried once for the
  // life of the process; a stopped one is announced.
  QFuture<void> autoStopLeftBehindServers();
  // A refused or failed stop puts its line into the root's error line; the
  // servers are scanned after every stop. The future finishes after that
  // scan. A server already stopping is left alone.
  QFuture<void> stopServer(const DevServer& server);
  // Stops all of them at once, skipping protected ones.
  QFuture<void> stopServers(const std::vector<DevServer>& servers);
  QFuture<void> stopLeftBehindServers();

  // The container tool's scanner for the pack; none without a pack.
  std::shared_ptr<ContainerService> containerScanner() const;
  // Lists the containers (see the other `refreshContainers`) with the pack's
  // scanner and protected ports; nothing without a pack.
  QFuture<void> refreshContainers(bool force);
  // The failure to show, none when it stopped (or there is no scanner). The
  // containers are listed again before the future finishes.
  QFuture<std::optional<std::string>> stopContainer(const Container& container);

  // Stops servers; plain, made with the area.
  const std::shared_ptr<ServerStopService>& portActions() const { return portActions_; }

  // Histories keep their newest `historyLength` samples.
  static constexpr std::size_t historyLength = 40;
  static void appendSample(std::vector<double>& history, double sample);

  // The dev servers and the other listening processes, in scan order.
  std::vector<DevServer> devServers() const;
  std::vector<DevServer> otherListeners() const;
  int leftBehindCount() const;

  // Stores a scan: the servers, the first-scan flag, one CPU sample per dev
  // server and one total of CPU and of memory each. `liveIdentities` are the
  // live sessions', which keep their CPU history too.
  void applyScan(std::vector<DevServer> scanned, const std::vector<ProcessIdentity>& liveIdentities);
  // Appends what each process reported and drops the history of every
  // process that is neither among the pairs nor live.
  void recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples,
                        const std::vector<ProcessIdentity>& liveIdentities);

  // Stops one server and nothing else: no error line, no scan after it. The
  // future finishes when the stop's outcome is known.
  QFuture<StopOutcome> stop(const DevServer& server);

  // Whether a server was already tried by the automatic stop this run.
  bool wasAutoStopTried(const ProcessIdentity& identity) const { return autoStopAttempted_.contains(identity); }
  void markAutoStopTried(const ProcessIdentity& identity) { autoStopAttempted_.insert(identity); }

  const std::vector<DevServer>& servers() const { return servers_; }
  void setServers(std::vector<DevServer> value) { assign(servers_, std::move(value), Field::servers); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeServers(Change change) {
    change(servers_);
    touch(Field::servers);
  }

  bool hasScannedPorts() const { return hasScannedPorts_; }
  void setHasScannedPorts(bool value) { assign(hasScannedPorts_, value, Field::hasScannedPorts); }

  const std::unordered_set<ProcessIdentity>& stopping() const { return stopping_; }
  void setStopping(std::unordered_set<ProcessIdentity> value) { assign(stopping_, std::move(value), Field::stopping); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeStopping(Change change) {
    change(stopping_);
    touch(Field::stopping);
  }

  const std::shared_ptr<PortScanService>& portScanner() const { return portScanner_; }
  void setPortScanner(std::shared_ptr<PortScanService> value) { keep(portScanner_, std::move(value)); }

  int liveViewers() const { return liveViewers_; }
  void setLiveViewers(int value) { assign(liveViewers_, value, Field::liveViewers); }

  const std::unordered_map<ProcessIdentity, std::vector<double>>& cpuHistory() const { return cpuHistory_; }
  void setCpuHistory(std::unordered_map<ProcessIdentity, std::vector<double>> value) {
    assign(cpuHistory_, std::move(value), Field::cpuHistory);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeCpuHistory(Change change) {
    change(cpuHistory_);
    touch(Field::cpuHistory);
  }

  const std::vector<double>& serverCPUHistory() const { return serverCPUHistory_; }
  void setServerCPUHistory(std::vector<double> value) {
    assign(serverCPUHistory_, std::move(value), Field::serverCPUHistory);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeServerCPUHistory(Change change) {
    change(serverCPUHistory_);
    touch(Field::serverCPUHistory);
  }

  const std::vector<double>& serverMemoryHistory() const { return serverMemoryHistory_; }
  void setServerMemoryHistory(std::vector<double> value) {
    assign(serverMemoryHistory_, std::move(value), Field::serverMemoryHistory);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeServerMemoryHistory(Change change) {
    change(serverMemoryHistory_);
    touch(Field::serverMemoryHistory);
  }

  const std::optional<std::vector<Container>>& containers() const { return containers_; }
  void setContainers(std::optional<std::vector<Container>> value) {
    assign(containers_, std::move(value), Field::containers);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeContainers(Change change) {
    change(containers_);
    touch(Field::containers);
  }

  // Lists the containers in the background: not within 10 s of the last
  // listing unless forced, nothing at all without a scanner. A listing that
  // fails leaves the list absent.
  static constexpr double containerInterval = 10;
  QFuture<void> refreshContainers(bool force, std::shared_ptr<ContainerService> scanner,
                                  std::vector<std::int64_t> protectedPorts);

  const std::optional<Date>& lastContainerScan() const { return lastContainerScan_; }
  void setLastContainerScan(std::optional<Date> value) {
    assign(lastContainerScan_, std::move(value), Field::lastContainerScan);
  }

 signals:
  void changed(lanternwick::ServersArea::Field field);

 private:
  QFuture<void> autoStopNext(std::shared_ptr<std::vector<DevServer>> candidates, std::size_t index);
  // Scans the listening servers on the utility pool and hands the list to
  // `then` on the GUI thread; nothing runs without a scanner or a rule pack
  // (without one the protected ports aren't known).
  QFuture<void> scanThen(std::function<QFuture<void>(std::vector<DevServer>)> then);

  ModelContext& context_;
  Hooks hooks_;
  std::shared_ptr<ServerStopService> portActions_;
  // Every server the automatic stop tried, for the life of the process.
  std::unordered_set<ProcessIdentity> autoStopAttempted_;
  std::vector<DevServer> servers_;
  bool hasScannedPorts_ = false;
  std::unordered_set<ProcessIdentity> stopping_;
  std::shared_ptr<PortScanService> portScanner_;
  int liveViewers_ = 0;
  std::unordered_map<ProcessIdentity, std::vector<double>> cpuHistory_;
  std::vector<double> serverCPUHistory_;
  std::vector<double> serverMemoryHistory_;
  std::optional<std::vector<Container>> containers_;
  std::optional<Date> lastContainerScan_;
};

}  // namespace lanternwick
