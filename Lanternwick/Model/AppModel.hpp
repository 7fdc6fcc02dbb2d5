#pragma once

// The one model object of the app: a thin root that owns the services'
// context and one state-and-actions area per part of the app, and keeps what
// belongs to no area (the selected screen, the focused finding group, the
// last error, the settings and what was already notified).
//
// A screen reaches the area it draws through `model.<area>()` (`config()`,
// `servers()`, `sessions()`, `disk()`, `worktrees()`, `preferences()`); the
// root itself holds only what combines areas or needs the settings and the
// pack. Each area announces its own changes with its own `changed(Field)`,
// and the root's `changed(AppModel::Field)` announces only the root's own
// properties: a screen connects to each area it draws and, for the
// selection, the focused finding group and the rest, to the root. All of it
// belongs to the GUI thread.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/FindingFocus.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Inventory/MCPActions.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Model/Settings/ViewPreferences.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"
#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "LanternwickKit/Attention/ProjectActivity.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "LanternwickKit/System/SettingsStore.hpp"
#include "LanternwickKit/System/WidgetSnapshot.hpp"

#include <QFuture>
#include <QPointer>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace lanternwick {

class AppModel final : public AreaOf<AppModel> {
  Q_OBJECT

 public:
  // The root's own observed properties, each announced by `changed`.
  enum class Field { selection, focusedFindingGroup, lastError, storedSettings, notificationState, lastWidgetSnapshot };
  Q_ENUM(Field)

  // Everything the model is built from. Tests and the screen kit hand in
  // fakes and a temporary home; the app hands in the machine's.
  struct Dependencies {
    std::string home;
    std::string stateFolder;  // "<data home>/Lanternwick" for the app
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Tasks> tasks;
    std::shared_ptr<ServiceFactory> services;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<const BuildInfo> build;
    std::shared_ptr<NotificationSink> notifier;
    std::shared_ptr<WidgetWriter> widget;
    std::shared_ptr<EditorLauncher> editor;
    std::shared_ptr<Autostart> autostart;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<GlobalHotKey> hotKey;
    // The built-in rule pack, or why it couldn't be loaded.
    std::expected<RulePack, std::string> bundledPack = std::unexpected(std::string("No rule pack was given."));
  };

  // Opens the services, loads the pack, the settings and the remembered
  // state. Nothing runs until `start`.
  explicit AppModel(Dependencies dependencies, QObject* parent = nullptr);
  ~AppModel() override;

  // Registers the stored shortcut and starts the five start-up tasks, each
  // at a later turn of the event loop: the first check (then the watcher),
  // the half-hourly loop, the live loop, the folder suggestions and the
  // first disk scan 3 s in.
  void start();

  // The areas, for the screens that draw one part of the app.
  ConfigArea& config() const { return *config_; }
  // Fixes, restores, sharing and write-ups; the inventory's MCP checks and copies.
  ConfigActions& configActions() const { return *configActions_; }
  MCPActions& mcpActions() const { return *mcpActions_; }
  ServersArea& servers() const { return *servers_; }
  SessionsArea& sessions() const { return *sessions_; }
  DiskArea& disk() const { return *disk_; }
  WorktreesArea& worktrees() const { return *worktrees_; }
  // The appearance, the shortcut and the views' choices; a failed save of
  // one goes to `lastError`.
  ViewPreferences& preferences() const { return *preferences_; }
  const ModelContext& context() const { return context_; }

  // The root's own properties.
  const std::optional<Section>& selection() const { return selection_; }
  void setSelection(std::optional<Section> value) { assign(selection_, value, Field::selection); }
  const std::optional<std::string>& focusedFindingGroup() const { return findingFocus_.group(); }
  void setFocusedFindingGroup(std::optional<std::string> value) { findingFocus_.setGroup(std::move(value)); }
  // The same value, for the Config views, which get it alone.
  FindingFocus& findingFocus() { return findingFocus_; }
  const std::optional<std::string>& lastError() const { return lastError_; }
  void setLastError(std::optional<std::string> value) { assign(lastError_, std::move(value), Field::lastError); }
  const AppSettings& storedSettings() const { return storedSettings_; }
  const NotificationPolicy::State& notificationState() const { return notificationState_; }
  void setNotificationState(NotificationPolicy::State value) {
    assign(notificationState_, std::move(value), Field::notificationState);
  }

  // Plain properties, fixed by the constructor.
  const std::string& home() const { return context_.home; }
  SettingsStore& store() { return store_; }
  // The first start in this home: nothing was ever saved and no start was
  // remembered. The first start is remembered at once (`startedBeforeKey`),
  // so the next one is a later start even when no setting was saved.
  bool isFirstRun() const { return isFirstRun_; }
  const std::string& notificationStateKey() const { return notificationStateKey_; }
  const NotificationPolicy& policy() const { return policy_; }

  // Stores and saves the settings (even when equal to the stored ones). When
  // the watched folders changed (order counts), runs the configuration check
  // and, once it ended, restarts the file-system watcher.
  void saveSettings(AppSettings settings);
  // The settings as the settings screen's controls bind them: read as
  // stored, written whole through `saveSettings`.
  const AppSettings& settings() const { return storedSettings_; }
  void setSettings(AppSettings settings) { saveSettings(std::move(settings)); }

  // What the tray icon counts: servers left behind, configuration errors,
  // 1 when the disk is low, and agents waiting longer than the alert time.
  int attentionCount() const;
  int waitingAgentCount() const;

  // What follows a stored scan of the servers on the root: one notification
  // per server newly left behind.
  void postStrayServerNotifications();

  // The configuration check over the home folder and the watched folders,
  // and what follows it (see `ConfigArea::runCheck`).
  QFuture<void> runCheck();
  // What "Check again" does: refreshes the servers, then runs the check,
  // which reads the servers' projects. Does nothing while a check runs.
  QFuture<void> checkEverything();

  // What follows a stored report on the root: the widget snapshot and the
  // configuration-issue notifications.
  void writeWidgetSnapshot();
  void postConfigIssueNotifications(const DoctorReport& report);
  // (Re)starts the file-system watcher over the agent folders, the system
  // folders and the watched folders.
  void startWatching();
  // The folders the watcher is started over.
  std::vector<std::string> watchedPaths() const;
  // Cancels a pending re-check and schedules a check 3 s from now. A
  // request that arrives while a check reads is not lost: one check runs
  // after that report is stored.
  void scheduleRecheck();

  // Rule-pack updates: asks the updater, puts a newer pack to use, and
  // records when it last asked.
  QFuture<void> checkRulePackUpdate();
  void applyRulePack(RulePack pack);
  static constexpr std::string_view lastRulePackCheckKey = "Lanternwick.lastRulePackCheck";
  static constexpr std::string_view startedBeforeKey = "Lanternwick.startedBefore";

  // The suggested folders not dismissed, not watched and not inside a watched folder.
  std::vector<FolderSuggestion> suggestions() const;

  // The live loop's other two steps.
  QFuture<void> refreshLiveSessions();
  void postWaitingAgentNotifications();
  QFuture<void> checkLowSpace();

  // The disk's actions that need the pack and the settings (the rest is
  // `DiskArea`'s): the scan, the cleanup of the ticked items and the weekly
  // cleanup. A scan the screen starts (Scan again) measures every folder
  // afresh.
  QFuture<void> scanDisk(DiskArea::ScanReason reason = DiskArea::ScanReason::automatic);
  void postWeeklyDiskSummary();
  QFuture<void> cleanSelected(const std::set<std::string>& confirmed);
  QFuture<void> runWeeklyCleanup();

  // The file manager, browser and clipboard, for the screens.
  Desktop& desktop() const { return *dependencies_.desktop; }

  // Turns launch at login on or off; on failure `lastError` says why and the
  // setting follows what the desktop has.
  void setLaunchAtLogin(bool on);

  // The worktrees' actions that need the pack and the settings (the rest is
  // `WorktreesArea`'s); a prune ends with a scan, so the stale records show
  // what git still keeps.
  QFuture<void> scanWorktrees() { return worktrees_->scan(config_->pack(), storedSettings_); }
  QFuture<void> pruneStaleWorktrees() {
    if (worktrees_->isPruningWorktrees()) return Tasks::finished();
    return Tasks::apply(worktrees_->prune(config_->pack()), this, [this] { return scanWorktrees(); });
  }
  // Opens a terminal in a worktree's folder; a failure goes to `lastError`,
  // since a window that never opens would otherwise look like success.
  void openTerminal(const std::string& folder) {
    if (auto failure = desktop().openTerminal(folder)) setLastError(std::move(failure));
  }

  // The status line: servers left behind, configuration errors and, once the
  // disk was scanned, what can be reclaimed.
  std::string statusSummary() const;
  // The snapshot last handed to the widget (kept even when the write failed,
  // so a failure is retried only once a value changes).
  const std::optional<WidgetSnapshot>& lastWidgetSnapshot() const { return lastWidgetSnapshot_; }
  // Appends the folder to the watched folders (which runs the check); a
  // folder already watched (exact text) changes nothing.
  void addWatchedFolder(const std::string& path);
  // Every project of the last check with what is going on in it, in display
  // order; none before the first check.
  std::vector<ProjectActivity> projectActivity() const;
  // What the projects screen needs loaded: the worktrees, when no scan has
  // ended yet.
  QFuture<void> prepareProjects();

 signals:
  void changed(lanternwick::AppModel::Field field);

 private:
  void makeScanners();
  QFuture<void> halfHourlyPass();
  QFuture<void> livePass();
  void waitForNextLivePass(int notedViewers, int tick);
  void loadSuggestions();
  bool rulePackCheckIsDue() const;
  void post(const PendingNotification& notification);
  std::vector<ProcessIdentity> liveSessionIdentities() const;
  void saveNotificationState();

  Dependencies dependencies_;
  ModelContext context_;
  SettingsStore store_;
  bool isFirstRun_ = false;
  std::string notificationStateKey_ = std::string(NotificationPolicy::stateKey);
  NotificationPolicy policy_;

  std::optional<Section> selection_ = Section::overview;
  // Its changes are announced as the root's `focusedFindingGroup` too.
  FindingFocus findingFocus_;
  std::optional<std::string> lastError_;
  AppSettings storedSettings_;
  NotificationPolicy::State notificationState_;
  std::optional<WidgetSnapshot> lastWidgetSnapshot_;
  bool recheckPending_ = false;  // a watcher's request came while a check read

  // Owned through Qt's parent chain would destroy them after the root's
  // members; unique pointers make the order explicit: areas go first.
  std::unique_ptr<ConfigArea> config_;
  std::unique_ptr<ServersArea> servers_;
  std::unique_ptr<SessionsArea> sessions_;
  std::unique_ptr<DiskArea> disk_;
  std::unique_ptr<WorktreesArea> worktrees_;
  std::unique_ptr<ViewPreferences> preferences_;
  std::unique_ptr<ConfigActions> configActions_;
  std::unique_ptr<MCPActions> mcpActions_;
};

}  // namespace lanternwick
