#include "Lanternwick/Model/AppModel.hpp"

#include "LanternwickKit/Platform/Paths.hpp"

#include <QMetaObject>

namespace lanternwick {

namespace {

QPointer<AppModel>& currentModel() {
  static QPointer<AppModel> model;
  return model;
}

std::string expandedFolder(const std::string& folder, const std::string& home) {
  if (folder == "~") return home;
  if (folder.starts_with("~/")) return (home == "/" ? std::string() : home) + folder.substr(1);
  return folder;
}

std::vector<std::string> loadDismissedUpdates(const UserDefaults& defaults) {
  std::vector<std::string> ids;
  auto stored = defaults.value(ConfigArea::dismissedUpdatesKey);
  if (!stored || !stored->isArray()) return ids;
  for (const Node& element : *stored->arrayElements()) {
    auto text = element.value.stringValue();
    if (!text) return {};
    ids.emplace_back(*text);
  }
  return ids;
}

}  // namespace

AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : Area(parent), dependencies_(std::move(dependencies)),
      context_{dependencies_.home,       dependencies_.stateFolder, *dependencies_.clock,
               *dependencies_.scheduler, *dependencies_.tasks,      *dependencies_.services,
               *dependencies_.defaults,  *dependencies_.build,      *dependencies_.notifier,
               *dependencies_.widget,    *dependencies_.editor,     *dependencies_.autostart},
      store_(*dependencies_.defaults) {
  config_ = std::make_unique<ConfigArea>(context_);
  servers_ = std::make_unique<ServersArea>(context_);
  sessions_ = std::make_unique<SessionsArea>(context_);
  disk_ = std::make_unique<DiskArea>(context_, std::make_shared<SizeCache>(std::nullopt));
  worktrees_ = std::make_unique<WorktreesArea>(context_);
  for (Area* area : std::initializer_list<Area*>{config_.get(), servers_.get(), sessions_.get(), disk_.get(),
                                                  worktrees_.get()})
    follow(area);

  config_->reportStored = [this](const DoctorReport& report) {
    writeWidgetSnapshot();
    postConfigIssueNotifications(report);
  };
  config_->announcesConfigIssues = [this] { return storedSettings_.notifyConfigIssues; };

  if (dependencies_.bundledPack) {
    config_->setBundledPack(*dependencies_.bundledPack);
    config_->setPack(*dependencies_.bundledPack);
    servers_->setPortScanner(context_.services.portScanner(*dependencies_.bundledPack, context_.home));
  } else {
    config_->setPackError(dependencies_.bundledPack.error());
  }

  if (auto stored = store_.load()) {
    storedSettings_ = std::move(*stored);
  } else {
    isFirstRun_ = true;
  }
  notificationState_ = NotificationPolicy::loadState(context_.defaults);
  config_->setToolUpdates(NotificationPolicy::loadToolUpdates(context_.defaults));
  config_->setKnownToolVersions(NotificationPolicy::loadKnownToolVersions(context_.defaults));
  config_->setDismissedUpdates(loadDismissedUpdates(context_.defaults));
  currentModel() = this;
}

AppModel::~AppModel() {
  // The areas go before the context they hold a reference to; jobs still
  // running own copies of what they use and their results are dropped.
  worktrees_.reset();
  disk_.reset();
  sessions_.reset();
  servers_.reset();
  config_.reset();
}

AppModel* AppModel::current() { return currentModel().data(); }

void AppModel::follow(Area* area) { connect(area, &Area::changed, this, &Area::changed); }

void AppModel::saveSettings(AppSettings settings) {
  const bool foldersChanged = settings.watchedFolders != storedSettings_.watchedFolders;
  assign(storedSettings_, std::move(settings), Field::storedSettings);
  store_.save(storedSettings_);
  if (!foldersChanged) return;
  Tasks::apply(runCheck(), this, [this] { startWatching(); });
}

void AppModel::writeWidgetSnapshot() {
  // The snapshot record and its writing come with the widget.
}

void AppModel::postConfigIssueNotifications(const DoctorReport& report) {
  if (!pack()) return;
  // The state records what was seen whether or not the user wants to hear
  // of it, and is saved before anything is posted.
  NotificationPolicy::State state = notificationState_;
  auto due = policy_.configIssues(report, *pack(), state);
  setNotificationState(state);
  (void)NotificationPolicy::saveState(context_.defaults, state);
  if (!storedSettings_.notifyConfigIssues) return;
  for (const auto& notification : due)
    QMetaObject::invokeMethod(
        this, [this, notification] { context_.notifier.post(notification); }, Qt::QueuedConnection);
}

void AppModel::saveNotificationState() { (void)NotificationPolicy::saveState(context_.defaults, notificationState_); }

std::vector<ProcessIdentity> AppModel::liveSessionIdentities() const {
  std::vector<ProcessIdentity> identities;
  for (const auto& session : sessions_->liveSessions()) identities.push_back(session.id());
  return identities;
}

void AppModel::viewerAppeared() {
  servers_->setLiveViewers(servers_->liveViewers() + 1);
  if (servers_->liveViewers() == 1)
    QMetaObject::invokeMethod(this, [this] { refreshServers(); }, Qt::QueuedConnection);
}

void AppModel::viewerDisappeared() { servers_->setLiveViewers(std::max(0, servers_->liveViewers() - 1)); }

QFuture<void> AppModel::refreshServers() {
  if (!servers_->portScanner() || !pack()) return Tasks::finished();
  auto job = context_.tasks.run(Priority::utility, [scanner = servers_->portScanner(),
                                                    ports = storedSettings_.protectedPorts(*pack())] {
    return scanner->scan(ports);
  });
  return Tasks::apply(job, this, [this](std::vector<DevServer> scanned) {
    servers_->applyScan(std::move(scanned), liveSessionIdentities());
    postStrayServerNotifications();
    writeWidgetSnapshot();
    // The container list (refreshed here while a live screen shows) comes
    // with the containers.
    return autoStopLeftBehindServers();
  });
}

void AppModel::recordCPUSamples(const std::vector<std::pair<ProcessIdentity, std::optional<double>>>& samples) {
  servers_->recordCPUSamples(samples, liveSessionIdentities());
}

void AppModel::postStrayServerNotifications() {
  NotificationPolicy::State state = notificationState_;
  auto due = policy_.strayServers(servers_->servers(), context_.clock.now(), state);
  setNotificationState(state);
  saveNotificationState();
  if (!storedSettings_.notifyStrayServers) return;
  for (const auto& notification : due)
    QMetaObject::invokeMethod(
        this, [this, notification] { context_.notifier.post(notification); }, Qt::QueuedConnection);
}

QFuture<void> AppModel::autoStopLeftBehindServers() {
  if (!storedSettings_.autoStopStrayServers) return Tasks::finished();
  auto candidates = std::make_shared<std::vector<DevServer>>(policy_.autoStopCandidates(
      servers_->servers(), context_.clock.now(), storedSettings_.autoStopAfterHours));
  std::erase_if(*candidates, [&](const DevServer& server) {
    return servers_->wasAutoStopTried(server.id()) || servers_->stopping().contains(server.id());
  });
  if (candidates->empty()) return Tasks::finished();
  return autoStopNext(candidates, 0);
}

// One server after another, never two at once; then one rescan.
QFuture<void> AppModel::autoStopNext(std::shared_ptr<std::vector<DevServer>> candidates, std::size_t index) {
  if (index == candidates->size()) {
    std::vector<std::int64_t> ports;
    if (pack()) ports = storedSettings_.protectedPorts(*pack());
    auto job = context_.tasks.run(Priority::utility, [scanner = servers_->portScanner(), ports] {
      return scanner ? scanner->scan(ports) : std::vector<DevServer>{};
    });
    return Tasks::apply(job, this, [this](std::vector<DevServer> scanned) { servers_->setServers(std::move(scanned)); });
  }
  const DevServer server = (*candidates)[index];
  servers_->markAutoStopTried(server.id());
  return Tasks::apply(servers_->stop(server), this, [this, server, candidates, index](StopOutcome outcome) {
    if (outcome.kind == StopOutcome::Kind::stopped) {
      const auto started = std::chrono::duration_cast<std::chrono::seconds>(
          server.process.startTime.time_since_epoch());
      std::string body = server.command;
      if (server.project) body += " in " + server.project->name;
      body += " had held ";
      body += server.ports.empty() ? std::string("its port") : "port " + std::to_string(server.ports.front());
      body += " since its session ended. Lanternwick stopped it.";
      context_.notifier.post({PendingNotification::Kind::autoStopped,
                              "auto-stop:" + std::to_string(server.process.pid) + "@" +
                                  std::to_string(started.count()),
                              "Stopped a server left running", body});
    }
    return autoStopNext(candidates, index + 1);
  });
}

QFuture<void> AppModel::stopServer(const DevServer& server) {
  if (servers_->stopping().contains(server.id())) return Tasks::finished();
  return Tasks::apply(servers_->stop(server), this, [this, server](StopOutcome outcome) {
    if (outcome.kind == StopOutcome::Kind::refused || outcome.kind == StopOutcome::Kind::failed) {
      std::string ports;
      for (auto port : server.ports) ports += (ports.empty() ? "" : ", ") + std::to_string(port);
      setLastError("Couldn't stop " + server.command + " on port " + ports + ". " + outcome.message);
    }
    return refreshServers();
  });
}

QFuture<void> AppModel::stopServers(const std::vector<DevServer>& servers) {
  QList<QFuture<void>> stops;
  for (const auto& server : servers)
    if (server.status != DevServer::Status::protected_) stops.append(stopServer(server));
  if (stops.isEmpty()) return Tasks::finished();
  return Tasks::apply(QtFuture::whenAll(stops.begin(), stops.end()), this, [](QList<QFuture<void>>) {});
}

QFuture<void> AppModel::stopLeftBehindServers() {
  std::vector<DevServer> leftBehind;
  for (const auto& server : servers_->devServers())
    if (server.isLeftBehind()) leftBehind.push_back(server);
  return stopServers(leftBehind);
}

int AppModel::waitingAgentCount() const {
  const double minutes = static_cast<double>(std::max<std::int64_t>(storedSettings_.waitingAlertMinutes, 1));
  return static_cast<int>(
      policy_.waitingSessions(sessions_->liveSessions(), context_.clock.now(), minutes * 60).size());
}

int AppModel::attentionCount() const {
  int count = leftBehindCount() + waitingAgentCount();
  if (const auto& report = config_->report()) count += static_cast<int>(report->count(Severity::error));
  const auto& free = disk_->freeSpace();
  const std::int64_t warningGB = storedSettings_.lowSpaceWarningGB;
  // Decimal gigabytes, as disks are sold; the cap keeps the product in range.
  if (free && warningGB >= 1 &&
      *free < std::min(warningGB, NotificationPolicy::maximumWarningGB) * std::int64_t{1'000'000'000})
    count += 1;
  return count;
}

QFuture<void> AppModel::runCheck() {
  std::vector<std::string> folders;
  for (const auto& folder : storedSettings_.watchedFolders) folders.push_back(expandedFolder(folder, home()));
  return config_->runCheck(folders);
}

void AppModel::startWatching() {
  if (!pack()) return;
  std::vector<std::string> paths;
  for (const char* folder : {".claude", ".codex", ".cursor", ".agents"}) paths.push_back(home() + "/" + folder);
  for (const auto& folder : storedSettings_.watchedFolders) paths.push_back(expandedFolder(folder, home()));
  QPointer<AppModel> model(this);
  config_->startWatching(
      std::move(paths), [](const std::string&) { return true; },
      [model](std::vector<std::string>) {
        // The watcher's thread: reach the model only through a queued call.
        QMetaObject::invokeMethod(
            model.data(), [model] { if (model) model->runCheck(); }, Qt::QueuedConnection);
      });
}

}  // namespace lanternwick
