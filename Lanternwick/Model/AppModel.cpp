/*
 * Holds the app's areas (config check, servers, sessions, disk, worktrees) together around one set
 * of settings and runs the loops that keep them fresh. The constructor builds the areas, restores
 * what was stored and chooses the rule pack; `start()` then arms the timers. Slow scans run as
 * jobs on their own copies, and continuations on the model store the results. The areas report
 * back through hooks, which post notifications, rewrite the widget's snapshot and queue follow-up
 * work. Without a rule pack no scanner is made, no folder is watched and no disk is scanned.
 */
#include "Lanternwick/Model/AppModel.hpp"

#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "Lanternwick/Model/Status/StatusSummary.hpp"
#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QMetaObject>
#include <QUrl>

#include <filesystem>

namespace lanternwick {

namespace {

// The settings' watched folders with "~" put in the home folder.
std::vector<std::string> expandedFolders(const std::vector<std::string>& folders, const std::string& home) {
  std::vector<std::string> expanded;
  for (const auto& folder : folders) expanded.push_back(expandTilde(folder, home));
  return expanded;
}

// All or nothing: one element that isn't a string empties the whole list, so ["a", 3, "b"] gives
// no ids at all, not "a" and "b". A missing value or one that isn't an array gives an empty list
// too.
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

constexpr double halfHourSeconds = 1800;
constexpr double firstDiskScanDelay = 3;
constexpr double recheckDelay = 3;
constexpr double liveTickSeconds = 0.25;
constexpr int liveTicksWithViewer = 12;
constexpr int liveTicksWithoutViewer = 80;

// Wants both a scheme and a host, so a bare file path or a lone host name is refused although QUrl
// may parse it as valid.
bool isUsableAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

}  // namespace

// `context_` is built from what `dependencies_` points to, so `dependencies_` has to be filled
// first and every pointer dereferenced here must be set. The argument has been moved from by then;
// read `dependencies_` instead.
AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : AreaOf(parent),
      dependencies_(std::move(dependencies)),
      context_{dependencies_.home,      dependencies_.stateFolder, *dependencies_.clock,    *dependencies_.scheduler,
               *dependencies_.tasks,    *dependencies_.services,   *dependencies_.defaults, *dependencies_.build,
               *dependencies_.notifier, *dependencies_.widget,     *dependencies_.editor,   *dependencies_.autostart},
      store_(*dependencies_.defaults) {
  connect(&findingFocus_, &FindingFocus::changed, this, [this] { touch(Field::focusedFindingGroup); });
  // The hooks capture `this` and look the other areas up when they are called. This one reaches
  // `servers_`, `sessions_` and `disk_`, which are built further down, so no check may store a
  // report before the constructor has finished.
  config_ = std::make_unique<ConfigArea>(
      context_, ConfigArea::Hooks{
                    .reportStored =
                        [this](const DoctorReport& report) {
                          writeWidgetSnapshot();
                          postConfigIssueNotifications(report);
                          // A file change that came while this check read the files is checked now.
                          if (recheckPending_) {
                            // Cleared before the new check is queued, so a change arriving during
                            // that check can set it again. Queued, not called, so that the
                            // finished check's own storing has returned before the next one
                            // begins.
                            recheckPending_ = false;
                            QMetaObject::invokeMethod(
                                this, [this] { runCheck(); }, Qt::QueuedConnection);
                          }
                        },
                    .announcesConfigIssues = [this] { return storedSettings_.notifyConfigIssues; },
                });
  // The pack is handed out by reference and read at each call, so a pack installed later is seen
  // without rebuilding the area. `protectedPorts` dereferences it and may be asked only while
  // there is a pack.
  servers_ = std::make_unique<ServersArea>(
      context_, ServersArea::Hooks{
                    .pack = [this]() -> const std::optional<RulePack>& { return config_->pack(); },
                    .protectedPorts = [this] { return storedSettings_.protectedPorts(*config_->pack()); },
                    .autoStopAfterHours =
                        [this] {
                          // An empty optional means stray servers are not stopped automatically;
                          // with the setting on and 12 hours stored, the hook gives 12.
                          return storedSettings_.autoStopStrayServers
                                     ? std::optional<std::int64_t>(storedSettings_.autoStopAfterHours)
                                     : std::nullopt;
                        },
                    .liveIdentities = [this] { return liveSessionIdentities(); },
                    .scanStored =
                        [this] {
                          postStrayServerNotifications();
                          writeWidgetSnapshot();
                        },
                    .setLastError = [this](std::optional<std::string> error) { setLastError(std::move(error)); },
                });
  sessions_ = std::make_unique<SessionsArea>(context_);
  disk_ = std::make_unique<DiskArea>(context_, std::make_shared<SizeCache>(std::nullopt),
                                     DiskArea::Hooks{
                                         .rescan = [this](DiskArea::ScanReason reason) { return scanDisk(reason); },
                                         .scanStored =
                                             [this] {
                                               postWeeklyDiskSummary();
                                               writeWidgetSnapshot();
                                               // The weekly cleanup waits for a later turn of the
                                               // event loop, when the scan that called this hook
                                               // has finished storing its report.
                                               QMetaObject::invokeMethod(
                                                   this, [this] { runWeeklyCleanup(); }, Qt::QueuedConnection);
                                             },
                                         .worktreesMoved =
                                             [this] {
                                               // Worktrees that were never loaded stay unloaded
                                               // here; `prepareProjects()` scans them when they are
                                               // first needed.
                                               if (worktrees_->worktrees()) scanWorktrees();
                                             },
                                     });
  worktrees_ = std::make_unique<WorktreesArea>(context_);
  preferences_ = std::make_unique<ViewPreferences>(
      *dependencies_.defaults, *dependencies_.hotKey,
      ViewPreferences::Hooks{
          .saveFailed = [this](std::string sentence) { setLastError(std::move(sentence)); },
      });
  configActions_ = std::make_unique<ConfigActions>(
      context_, *config_,
      ConfigActions::Hooks{
          .runCheck = [this] { return runCheck(); },
          .setLastError = [this](std::optional<std::string> error) { setLastError(std::move(error)); },
      });
  mcpActions_ = std::make_unique<MCPActions>(context_, *config_,
                                             MCPActions::Hooks{
                                                 .runCheck = [this] { return runCheck(); },
                                             });

  config_->setToolUpdates(NotificationPolicy::loadToolUpdates(context_.defaults));
  config_->setKnownToolVersions(NotificationPolicy::loadKnownToolVersions(context_.defaults));
  config_->setDismissedUpdates(loadDismissedUpdates(context_.defaults));

  const std::optional<RulePack> bundled =
      dependencies_.bundledPack ? std::optional<RulePack>(*dependencies_.bundledPack) : std::nullopt;
  auto stored = store_.load();
  // The flag is written at the very first start, whether or not settings are ever saved. A second
  // start without stored settings is therefore not a first run, and `loadSuggestions()` won't add
  // folders by itself again.
  const bool startedBefore = context_.defaults.boolean(startedBeforeKey).value_or(false);
  isFirstRun_ = !stored && !startedBefore;
  if (!startedBefore) (void)context_.defaults.setBoolean(startedBeforeKey, true);
  notificationState_ = NotificationPolicy::loadState(context_.defaults);
  // Stored settings win. The pack's defaults fill in only when there are none, and the callback
  // lets them test which folders really exist on this machine. With neither, `storedSettings_`
  // keeps its initial values.
  if (stored) {
    storedSettings_ = std::move(*stored);
  } else if (bundled) {
    storedSettings_ = AppSettings::defaults(*bundled, context_.home, {}, [](const std::string& path) {
      return std::filesystem::is_directory(std::filesystem::path(path));
    });
  }

  // The bundled pack is in force first, so there is something to work with even when no updater
  // can be made. If it couldn't be loaded, the reason is kept as the pack error.
  config_->setBundledPack(bundled);
  config_->setPack(bundled);
  if (!bundled) config_->setPackError(dependencies_.bundledPack.error());

  if (bundled) {
    auto feed = context_.build.infoString(buildSettingKey::rulePackURL);
    auto key = context_.build.infoString(buildSettingKey::rulePackPublicKey);
    // Updates need a feed, a key and a usable address, all from the build settings; if one is
    // missing, the bundled pack stays. An app version that is absent or can't be parsed counts as
    // 0.1.0.
    if (feed && key && isUsableAddress(*feed)) {
      RulePackUpdater::Configuration configuration{
          *feed, *key,
          SemVer::parse(context_.build.infoString(buildSettingKey::shortVersion).value_or(""))
              .value_or(SemVer{0, 1, 0}),
          context_.stateFolder + "/RulePack"};
      auto updater = context_.services.rulePackUpdater(std::move(configuration), *bundled);
      config_->setPackUpdater(updater);
      // The pack the updater has installed replaces the bundled one before any scanner is made.
      if (updater) config_->setPack(updater->loadInstalled());
    }
  }
  // Last, because the scanners are made from whichever pack was chosen above.
  makeScanners();
}

// Without a pack no scanner is set, and `refreshLiveSessions()` then finishes at once instead of
// scanning.
void AppModel::makeScanners() {
  if (!config_->pack()) return;
  servers_->setPortScanner(context_.services.portScanner(*config_->pack(), context_.home));
  sessions_->setLiveScanner(context_.services.liveSessionScanner(*config_->pack(), context_.home));
  // The cache file's name carries its format's version: a file of an older
  // format is never read, and the first refresh reads every transcript.
  sessions_->setSessionStore(
      context_.services.transcripts(*config_->pack(), context_.home, context_.stateFolder + "/sessions-cache-3.json"));
}

// To be called once: the live pass and the half-hourly pass re-arm themselves, so a second call
// would set a second pair of loops running beside the first.
void AppModel::start() {
  QPointer<AppModel> model(this);
  preferences_->registerHotKey();
  // Task 1: the first check, then the watcher.
  context_.scheduler.schedule(0, this, [this] { Tasks::apply(runCheck(), this, [this] { startWatching(); }); });
  // Task 2: every 30 minutes a check, a rule-pack check when one is due, a disk scan.
  context_.scheduler.schedule(halfHourSeconds, this, [this] { halfHourlyPass(); });
  // Task 3: the live loop.
  context_.scheduler.schedule(0, this, [this] { livePass(); });
  // Task 4: the folder suggestions.
  context_.scheduler.schedule(0, this, [this] { loadSuggestions(); });
  // Task 5: the first disk scan.
  context_.scheduler.schedule(firstDiskScanDelay, this, [this] { scanDisk(); });
}

// True when more than 86,400 seconds have passed since the recorded check; exactly one day isn't
// enough yet. As the half-hourly pass is what asks, the check comes with the first pass after the
// day is over.
bool AppModel::rulePackCheckIsDue() const {
  // Anything but a number of seconds reads as the distant past.
  const auto seconds = context_.defaults.number(lastRulePackCheckKey);
  if (!seconds) return true;
  return context_.clock.now() - dateFromReferenceSeconds(*seconds) > std::chrono::seconds(86'400);
}

QFuture<void> AppModel::halfHourlyPass() {
  // The loop re-arms after the pass it waited for, never on a fixed beat.
  return Tasks::apply(runCheck(), this, [this] {
    // Both branches give a future, so the disk scan follows either way. The due time is tested
    // only now, after the check, and the pack check may itself run a second check when it installs
    // a new pack.
    auto afterPack = rulePackCheckIsDue() ? checkRulePackUpdate() : Tasks::finished();
    return Tasks::apply(afterPack, this, [this] {
      return Tasks::apply(scanDisk(), this,
                          [this] { context_.scheduler.schedule(halfHourSeconds, this, [this] { halfHourlyPass(); }); });
    });
  });
}

// One step after the other: servers, live sessions, free space, then the wait. The next pass is
// armed only after the last step, so two passes of this loop never overlap, however slow a scan
// is.
QFuture<void> AppModel::livePass() {
  return Tasks::apply(servers_->refreshServers(), this, [this] {
    return Tasks::apply(refreshLiveSessions(), this, [this] {
      return Tasks::apply(checkLowSpace(), this, [this] { waitForNextLivePass(servers_->liveViewers(), 0); });
    });
  });
}

// Ticks of 0.25 s: 12 with a live screen open when the wait began, else 80,
// cut short when the first live screen opens during an idle wait.
void AppModel::waitForNextLivePass(int notedViewers, int tick) {
  context_.scheduler.schedule(liveTickSeconds, this, [this, notedViewers, tick] {
    // `notedViewers` is the count from when the wait began and is passed on unchanged. A screen
    // closed during a short wait doesn't lengthen it, while one opened during an idle wait ends it
    // at the next tick. Ticks count from 0, so the short wait ends when `tick` is 11.
    const int last = notedViewers >= 1 ? liveTicksWithViewer : liveTicksWithoutViewer;
    if (tick + 1 >= last || (notedViewers == 0 && servers_->liveViewers() > 0)) {
      livePass();
      return;
    }
    waitForNextLivePass(notedViewers, tick + 1);
  });
}

void AppModel::loadSuggestions() {
  if (!config_->pack()) return;
  // The job gets its own copies of the pack, the home folder and the services pointer, because it
  // may still be running when the model is gone or its pack has been replaced.
  auto job =
      context_.tasks.run(Priority::utility, [services = dependencies_.services, pack = *config_->pack(),
                                             home = context_.home] { return services->suggestFolders(pack, home); });
  Tasks::apply(job, this, [this](std::vector<FolderSuggestion> found) {
    config_->setAllSuggestions(std::move(found));
    // On a first run, all suggestions that remain after filtering become watched folders. They are
    // added to one copy of the settings and saved once, which gives one check and one restart of
    // the watcher rather than one per folder.
    if (!isFirstRun_) return;
    auto added = suggestions();
    if (added.empty()) return;
    AppSettings settings = storedSettings_;
    for (const auto& suggestion : added) settings.watchedFolders.push_back(suggestion.folder);
    saveSettings(settings);
  });
}

// The reverse of the order of building: `mcpActions_` and `configActions_` were given `*config_`,
// so both must be gone before `config_` is.
AppModel::~AppModel() {
  // The areas go before the context they hold a reference to; jobs still
  // running own copies of what they use and their results are dropped.
  mcpActions_.reset();
  configActions_.reset();
  preferences_.reset();
  worktrees_.reset();
  disk_.reset();
  sessions_.reset();
  servers_.reset();
  config_.reset();
}

// Callers change a copy and pass it in. The folders are compared with the old settings before
// these are overwritten; editing `storedSettings_` in place would hide the difference, and the
// watcher would stay on the old folders. Settings with unchanged folders are saved without a new
// check.
void AppModel::saveSettings(AppSettings settings) {
  const bool foldersChanged = settings.watchedFolders != storedSettings_.watchedFolders;
  assign(storedSettings_, std::move(settings), Field::storedSettings);
  store_.save(storedSettings_);
  if (!foldersChanged) return;
  Tasks::apply(runCheck(), this, [this] { startWatching(); });
}

void AppModel::writeWidgetSnapshot() {
  // Empty until a disk report exists, so that "not scanned yet" stays distinct from a scan that
  // found 0 bytes to reclaim.
  auto reclaimable = disk_->diskReport() ? std::optional(disk_->reclaimableBytes()) : std::nullopt;
  auto snapshot = widgetSnapshot(context_.clock.now(), servers_->leftBehindCount(), servers_->devServers(),
                                 config_->report(), reclaimable, sessions_->liveSessions());
  // The widget is woken by the file changing: a new time alone isn't news.
  if (lastWidgetSnapshot_ && lastWidgetSnapshot_->sameStatus(snapshot)) return;
  snapshot.updated = context_.clock.now();
  // Remembered before the write: a failure (logged by the writer) is not
  // tried again until a value changes.
  assign(lastWidgetSnapshot_, snapshot, Field::lastWidgetSnapshot);
  (void)context_.widget.write(snapshot.json());
}

std::string AppModel::statusSummary() const {
  const std::int64_t errors =
      config_->report() ? static_cast<std::int64_t>(config_->report()->count(Severity::error)) : 0;
  auto reclaimable = disk_->diskReport() ? std::optional(disk_->reclaimableBytes()) : std::nullopt;
  // Qualified, since the member of the same name hides the free function that builds the sentence.
  return lanternwick::statusSummary(servers_->leftBehindCount(), errors, reclaimable);
}

// Paths are compared as written, without expanding "~". A path already in the list changes nothing
// and causes no save.
void AppModel::addWatchedFolder(const std::string& path) {
  if (std::ranges::find(storedSettings_.watchedFolders, path) != storedSettings_.watchedFolders.end()) return;
  AppSettings settings = storedSettings_;
  settings.watchedFolders.push_back(path);
  saveSettings(std::move(settings));
}

// Built from whatever is loaded at this moment and starts no scan itself; `prepareProjects()` is
// what loads the usage and the worktrees beforehand.
std::vector<ProjectActivity> AppModel::projectActivity() const {
  const UsagePricer pricer = packPricer(config_->pack());
  const auto servers = servers_->devServers();
  return lanternwick::projectActivity({.report = config_->report(),
                                       .liveSessions = sessions_->liveSessions(),
                                       .devServers = servers,
                                       .worktrees = worktrees_->worktrees(),
                                       .transcripts = sessions_->transcriptSummaries(),
                                       .diskReport = disk_->diskReport(),
                                       .pricer = pricer,
                                       .now = context_.clock.now(),
                                       .calendar = DayCalendar::current()});
}

QFuture<void> AppModel::prepareProjects() {
  // The usage first, then the worktrees, one after the other; what is
  // loaded already is not loaded again.
  QFuture<void> usage = sessions_->transcriptSummaries() ? Tasks::finished() : sessions_->loadUsage();
  // Whether worktrees are loaded is asked after the usage has finished, so a scan that ended in
  // the meantime isn't repeated.
  return Tasks::apply(usage, this, [this] { return worktrees_->worktrees() ? Tasks::finished() : scanWorktrees(); });
}

void AppModel::postConfigIssueNotifications(const DoctorReport& report) {
  if (!config_->pack()) return;
  // The state records what was seen whether or not the user wants to hear
  // of it, and is saved before anything is posted.
  NotificationPolicy::State state = notificationState_;
  // The policy updates the copy in `state` while picking what is due, so the copy has to be stored
  // back even when nothing is posted.
  auto due = policy_.configIssues(report, *config_->pack(), state);
  setNotificationState(state);
  (void)NotificationPolicy::saveState(context_.defaults, state);
  if (!storedSettings_.notifyConfigIssues) return;
  for (const auto& notification : due) post(notification);
}

void AppModel::saveNotificationState() { (void)NotificationPolicy::saveState(context_.defaults, notificationState_); }

std::vector<ProcessIdentity> AppModel::liveSessionIdentities() const {
  std::vector<ProcessIdentity> identities;
  for (const auto& session : sessions_->liveSessions()) identities.push_back(session.id());
  return identities;
}

// Runs after each stored server scan. As with config issues, the state is kept and saved before
// the setting is looked at, so turning notifications off silences them without stopping the
// record.
void AppModel::postStrayServerNotifications() {
  NotificationPolicy::State state = notificationState_;
  auto due = policy_.strayServers(servers_->servers(), context_.clock.now(), state);
  setNotificationState(state);
  saveNotificationState();
  if (!storedSettings_.notifyStrayServers) return;
  for (const auto& notification : due) post(notification);
}

// The limit is at least one minute: a stored 5 gives 300 seconds, a stored 0 gives 60. It leaves
// the notification state alone, so it can be asked at any time without affecting what gets posted.
// With the notifications off, waiting agents don't count.
int AppModel::waitingAgentCount() const {
  if (!storedSettings_.notifyWaitingAgents) return 0;
  const double minutes = static_cast<double>(std::max<std::int64_t>(storedSettings_.waitingAlertMinutes, 1));
  return static_cast<int>(
      policy_.waitingSessions(sessions_->liveSessions(), context_.clock.now(), minutes * 60).size());
}

// A plain sum: 2 servers left behind, 1 waiting agent, 3 config errors and a disk below its limit
// give 7. Low space adds one at most.
int AppModel::attentionCount() const {
  int count = servers_->leftBehindCount() + waitingAgentCount();
  if (const auto& report = config_->report()) count += static_cast<int>(report->count(Severity::error));
  const auto& free = disk_->freeSpace();
  // A value below 1 switches the low-space part off. With 10, the limit is 10,000,000,000 bytes,
  // and exactly that much free space doesn't count as low.
  const std::int64_t warningGB = storedSettings_.lowSpaceWarningGB;
  // Decimal gigabytes, as disks are sold; the cap keeps the product in range.
  if (free && warningGB >= 1 &&
      *free < std::min(warningGB, NotificationPolicy::maximumWarningGB) * std::int64_t{1'000'000'000})
    count += 1;
  return count;
}

// "~" is expanded only here, on the way to the check, so the settings keep the folders as they
// were entered. The history limit is counted in binary megabytes: 20 becomes 20,971,520 bytes.
QFuture<void> AppModel::runCheck() {
  return config_->runCheck(expandedFolders(storedSettings_.watchedFolders, home()),
                           storedSettings_.historyLimitMB * 1'048'576);
}

// Does nothing while a check is running, not even the server refresh. Otherwise the servers are
// refreshed first and the check follows.
QFuture<void> AppModel::checkEverything() {
  if (config_->isChecking()) return Tasks::finished();
  return Tasks::apply(servers_->refreshServers(), this, [this] { return runCheck(); });
}

std::vector<std::string> AppModel::watchedPaths() const {
  std::vector<std::string> paths;
  for (const char* folder : {".claude", ".codex", ".cursor", ".agents"}) paths.push_back(home() + "/" + folder);
  // The managed folders where Linux keeps them; Cursor's only when the pack
  // names a managed file there.
  paths.push_back("/etc/claude-code");
  paths.push_back("/etc/codex");
  // The slash at the end of the prefix keeps a sibling folder whose name merely begins with
  // "cursor" from matching. Without a pack the folder is left out.
  const bool namesCursorFolder =
      config_->pack() && std::ranges::any_of(config_->pack()->tools, [](const ToolSpec& tool) {
        return std::ranges::any_of(tool.configFiles,
                                   [](const PathSpec& spec) { return spec.path.starts_with("/etc/cursor/"); });
      });
  if (namesCursorFolder) paths.push_back("/etc/cursor");
  for (auto& folder : expandedFolders(storedSettings_.watchedFolders, home())) paths.push_back(std::move(folder));
  return paths;
}

// Called after the first check and again whenever the watched folders change, since both the paths
// and the filter are fixed at the moment of the call.
void AppModel::startWatching() {
  if (!config_->pack()) return;
  // The filter runs on the watcher's thread with its own discovery over its
  // own copy of the pack.
  auto filterPack = std::make_shared<const RulePack>(*config_->pack());
  auto discovery = std::make_shared<const ConfigDiscovery>(*filterPack, ConfigDiscovery::Options{.home = home()});
  // A dotfiles repository at the home folder counts: a watched home folder
  // that is one is a project to discovery.
  auto filter = [filterPack, discovery, home = home()](const std::string& path) {
    // The search for a repository starts at the changed file's parent folder; the root found, if
    // there is one, tells discovery which project the path is judged in.
    const std::optional<std::string> root = repositoryFolderUpToHome(parentFolder(path), home, HomeRepository::counts);
    auto record = discovery->classify(path, root);
    if (!record) return false;
    // Only changes that can alter a check's result pass. Transcripts, sessions, worktrees and logs
    // are known to discovery but don't cause a recheck, and neither does a record that stands for
    // a directory.
    switch (record->kind) {
      case PathKind::transcripts:
      case PathKind::sessions:
      case PathKind::worktrees:
      case PathKind::logs: return false;
      default: return record->format != FileFormat::directory;
    }
  };
  QPointer<AppModel> model(this);
  config_->startWatching(watchedPaths(), std::move(filter), [model](std::vector<std::string>) {
    // The watcher's thread: the model is reached only by a queued call,
    // which Qt drops when the model is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model] {
          // The call is aimed at the application object so that the watcher's thread never touches
          // the model; the pointer is tested here, back on the application's thread.
          if (model) model->scheduleRecheck();
        },
        Qt::QueuedConnection);
  });
}

// Each change cancels the pending recheck and starts the 3 seconds afresh, so changes at 0, 1 and
// 2 seconds lead to one check at 5. If a check is running when the time is up, only
// `recheckPending_` is set, and the `reportStored` hook starts the next check.
void AppModel::scheduleRecheck() {
  if (auto pending = config_->recheckTask()) pending->cancel();
  config_->setRecheckTask(context_.scheduler.schedule(recheckDelay, this, [this] {
    if (config_->isChecking()) {
      recheckPending_ = true;
      return;
    }
    runCheck();
  }));
}

std::vector<FolderSuggestion> AppModel::suggestions() const {
  std::vector<FolderSuggestion> kept;
  const auto& watched = storedSettings_.watchedFolders;
  for (const auto& suggestion : config_->allSuggestions()) {
    const auto& folder = suggestion.folder;
    if (std::ranges::find(storedSettings_.dismissedSuggestions, folder) != storedSettings_.dismissedSuggestions.end())
      continue;
    // A folder inside a watched one is covered already. The added slash makes "/work/app" cover
    // "/work/app/ui" but not "/work/app2".
    if (std::ranges::any_of(watched, [&](const std::string& w) { return folder == w || folder.starts_with(w + "/"); }))
      continue;
    kept.push_back(suggestion);
  }
  return kept;
}

QFuture<void> AppModel::checkRulePackUpdate() {
  // Every outcome records the time, including a failed check and a build without an updater, so a
  // failure isn't retried with each half-hourly pass but waits for the next day.
  auto recordTime = [this] {
    (void)context_.defaults.setValue(lastRulePackCheckKey,
                                     Value::number(secondsSinceReferenceDate(context_.clock.now())));
  };
  auto updater = config_->packUpdater();
  if (!updater) {
    recordTime();
    return Tasks::finished();
  }
  config_->setRulePackStatus("Checking\u2026");
  // The job and its continuation both hold `updater`, which keeps it alive until the outcome has
  // been handled.
  auto job = context_.tasks.run(Priority::blocking, [updater] { return updater->checkForUpdate(); });
  return Tasks::apply(job, this, [this, updater, recordTime](RulePackUpdater::Outcome outcome) {
    switch (outcome.kind) {
      case RulePackUpdater::Outcome::Kind::updated:
        config_->setRulePackStatus("Updated to " + outcome.text);
        // The new pack is put in force before the check runs, so the report is made with the new
        // rules. The time is recorded only once that check has finished.
        applyRulePack(updater->loadInstalled());
        return Tasks::apply(runCheck(), this, recordTime);
      case RulePackUpdater::Outcome::Kind::upToDate:
        config_->setRulePackStatus("Up to date (" + outcome.text + ")");
        break;
      case RulePackUpdater::Outcome::Kind::failed: config_->setRulePackStatus("Couldn't check: " + outcome.text); break;
    }
    recordTime();
    return Tasks::finished();
  });
}

void AppModel::applyRulePack(RulePack newPack) {
  config_->setPack(std::move(newPack));
  // The port scanner was made from the earlier pack, so it is made again from the new one.
  servers_->setPortScanner(context_.services.portScanner(*config_->pack(), context_.home));
}

// The queued call holds a copy, because the caller's list of due notifications is gone by the time
// it runs.
void AppModel::post(const PendingNotification& notification) {
  // Each from its own turn of the event loop, as a posted notification is.
  QMetaObject::invokeMethod(
      this, [this, notification] { context_.notifier.post(notification); }, Qt::QueuedConnection);
}

QFuture<void> AppModel::refreshLiveSessions() {
  auto scanner = sessions_->liveScanner();
  if (!scanner) return Tasks::finished();
  auto job =
      context_.tasks.run(Priority::utility, [scanner, now = context_.clock.now()] { return scanner->scan(now); });
  return Tasks::apply(job, this, [this](std::vector<LiveSession> scanned) {
    // Stored first: `scanned` is moved from here, and the CPU samples, the notifications and the
    // snapshot below all read the sessions back from `sessions_`.
    sessions_->applyScan(std::move(scanned));
    std::vector<std::pair<ProcessIdentity, std::optional<double>>> samples;
    for (const auto& session : sessions_->liveSessions()) samples.emplace_back(session.id(), session.cpuPercent);
    servers_->recordCPUSamples(samples);
    postWaitingAgentNotifications();
    writeWidgetSnapshot();
  });
}

void AppModel::postWaitingAgentNotifications() {
  const double minutes = static_cast<double>(std::max<std::int64_t>(storedSettings_.waitingAlertMinutes, 1));
  NotificationPolicy::State state = notificationState_;
  auto due = policy_.waitingAgents(sessions_->liveSessions(), context_.clock.now(), state, minutes * 60);
  setNotificationState(state);
  saveNotificationState();
  if (!storedSettings_.notifyWaitingAgents) return;
  for (const auto& notification : due) post(notification);
}

QFuture<void> AppModel::checkLowSpace() {
  auto job = context_.tasks.run(Priority::utility, [services = dependencies_.services, home = context_.home] {
    return services->freeBytes(home);
  });
  return Tasks::apply(job, this, [this](std::optional<std::int64_t> free) {
    disk_->setFreeSpace(free);
    NotificationPolicy::State state = notificationState_;
    auto due = policy_.lowSpace(free, storedSettings_.lowSpaceWarningGB, disk_->safeToRemoveBytes(), state);
    setNotificationState(state);
    // This runs with every live pass. The state in memory is updated each time but goes to the
    // defaults only when a notification is due, and then even if the user has switched these
    // notifications off.
    if (due.empty()) return;
    saveNotificationState();
    if (!storedSettings_.notifyLowSpace) return;
    for (const auto& notification : due) post(notification);
  });
}

// Without a pack the future is already finished, so the half-hourly pass that waits for it still
// re-arms.
QFuture<void> AppModel::scanDisk(DiskArea::ScanReason reason) {
  if (!config_->pack()) return Tasks::finished();
  return disk_->scan(*config_->pack(), storedSettings_, reason);
}

QFuture<void> AppModel::cleanSelected(const std::set<std::string>& confirmed) {
  // Without a pack no report was stored, so nothing is ticked.
  if (!config_->pack()) return Tasks::finished();
  return disk_->cleanSelected(*config_->pack(), confirmed);
}

QFuture<void> AppModel::runWeeklyCleanup() {
  if (!config_->pack()) return Tasks::finished();
  return disk_->runWeeklyCleanup(*config_->pack(), storedSettings_.autoCleanWeekly);
}

void AppModel::postWeeklyDiskSummary() {
  // Unlike the other notifications, the setting is tested first: while it is off the state isn't
  // touched, so no summary is recorded as due.
  if (!storedSettings_.notifyWeeklyDisk) return;
  NotificationPolicy::State state = notificationState_;
  auto due = policy_.weeklySummary(disk_->safeToRemoveBytes(), context_.clock.now(), state);
  setNotificationState(state);
  saveNotificationState();
  for (const auto& notification : due) post(notification);
}

void AppModel::setLaunchAtLogin(bool on) {
  AppSettings settings = storedSettings_;
  // A returned text means failure. The setting is then read back from the system instead of taken
  // from `on`, so what is saved matches what is really in force; the settings are saved either
  // way.
  if (auto failure = context_.autostart.setEnabled(on)) {
    setLastError("Couldn't change Launch at Login: " + *failure);
    settings.launchAtLogin = context_.autostart.isEnabled();
  } else {
    settings.launchAtLogin = on;
  }
  saveSettings(std::move(settings));
}

}  // namespace lanternwick
