/*
 * Checks configuration files against the rule pack in use and keeps what follows from the report.
 * `runCheck` works in the background, stores the report, then saves history versions, works out
 * which findings can be fixed and looks for tool updates, each step waiting for the one before.
 * Since a newer check can start meanwhile, counters mark which answers are still current. Jobs get
 * copies or shared pointers, and their results return through the setters that announce a change.
 * Beside this it runs a short queue of diffs and owns the file watcher.
 */
#include "Lanternwick/Model/Config/ConfigArea.hpp"

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace lanternwick {

namespace {

constexpr auto toolUpdateKeepSeconds = std::chrono::seconds(2'592'000);    // 30 days
constexpr auto recentToolUpdateSeconds = std::chrono::seconds(1'209'600);  // 14 days

// Files whose versions are worth keeping: configuration, not the tools' own
// records of what they did.
bool keepsHistory(const DiscoveredFile& file) {
  // Directories are left out whatever their kind; the kinds below are left out by name, so a kind
  // added later is kept unless it is listed here.
  if (file.format == FileFormat::directory) return false;
  switch (file.kind) {
    case PathKind::appState:
    case PathKind::transcripts:
    case PathKind::sessions:
    case PathKind::logs:
    case PathKind::worktrees: return false;
    default: return true;
  }
}

TextMap<std::string> versionTexts(const std::map<std::string, SemVer>& versions) {
  TextMap<std::string> texts;
  for (const auto& [tool, version] : versions) texts.emplace(tool, version.description());
  return texts;
}

// The stored record of tool versions as the history last saw them; empty
// when missing or when any value is not text.
TextMap<std::string> storedHistoryVersions(const UserDefaults& defaults) {
  TextMap<std::string> versions;
  auto stored = defaults.value(ConfigArea::historyToolVersionsKey);
  if (!stored || !stored->isObject()) return versions;
  for (const Member& member : *stored->objectMembers()) {
    auto text = member.value.value.stringValue();
    // One value that isn't text discards the whole record, including entries already read.
    // `saveHistoryVersions` then sees no earlier versions and reports no tool as changed.
    if (!text) return {};
    versions.emplace(std::string(member.key()), std::string(*text));
  }
  return versions;
}

Value textObject(const TextMap<std::string>& texts) {
  std::vector<std::pair<std::string, Value>> members;
  for (const auto& [key, text] : texts) members.emplace_back(key, Value::string(text));
  return makeObject(members);
}

}  // namespace

ConfigArea::ConfigArea(ModelContext& context, Hooks hooks, QObject* parent)
    : AreaOf(parent),
      context_(context),
      hooks_(std::move(hooks)),
      configHistory_(std::make_shared<ConfigHistory>(context.stateFolder + "/ConfigHistory")),
      diffLoader_(&loadHistoryDiff) {
  // Fills the version list at once, so saved versions can be shown before a first check.
  reloadHistory();
}

// Stops the watcher explicitly before the members its handler may reach are destroyed.
ConfigArea::~ConfigArea() { stopWatching(); }

QFuture<void> ConfigArea::runCheck(const std::vector<std::string>& watchedFolders, std::int64_t historySizeLimit) {
  // A dropped request isn't queued: the caller gets a finished future, and the running check
  // doesn't learn of the new folders.
  if (!pack_ || isChecking_) return Tasks::finished();
  // Made at the first check with a pack and reused until `setPack` clears it. The job holds its
  // own pointer, so a pack change during a check doesn't destroy the checker in use.
  if (!checker_) checker_ = context_.services.configChecker(*pack_, context_.home);
  setIsChecking(true);
  auto job = context_.tasks.run(Priority::userInitiated,
                                [checker = checker_, folders = watchedFolders] { return checker->run(folders); });
  return Tasks::apply(job, this, [this, historySizeLimit](DoctorReport report) {
    // Each stored report gets the next number. The later steps carry it and compare it with the
    // member to learn whether they still belong to the newest report.
    const std::uint64_t generation = ++reportGeneration_;
    setReport(report);
    // Cleared before the later steps, so another check may start while they still wait; the
    // generation tests below exist for that case.
    setIsChecking(false);
    hooks_.reportStored(report);
    // The later steps outlive this callback, so they share one report instead of referring to its
    // parameter.
    auto shared = std::make_shared<const DoctorReport>(std::move(report));
    return Tasks::apply(saveHistoryVersions(*shared, historySizeLimit), this, [this, shared, generation] {
      // If report 2 is stored while report 1's history is being saved, 1 no longer equals 2 and
      // the older sequence ends here. Its history versions are saved all the same.
      if (generation != reportGeneration_) return Tasks::finished();
      return Tasks::apply(updateFixableFindings(*shared, generation), this, [this, shared, generation] {
        // Tested again because working out the fixable findings also waits on a job, during which
        // a newer report can arrive.
        if (generation == reportGeneration_) checkToolUpdates(*shared);
      });
    });
  });
}

QFuture<void> ConfigArea::saveHistoryVersions(const DoctorReport& report, std::int64_t historySizeLimit) {
  std::vector<HistoryFile> paths;
  for (const auto& file : report.files)
    if (keepsHistory(file)) paths.emplace_back(file.path, file.projectRoot);
  const TextMap<std::string> current = versionTexts(report.toolVersions);
  // Has to be read before the new record replaces it below, or no tool would ever differ.
  const TextMap<std::string> stored = storedHistoryVersions(context_.defaults);
  TextMap<std::string> changed;
  for (const auto& [tool, version] : current) {
    auto before = stored.find(tool);
    // A tool counts as changed only if an earlier version is on record: 1.0.0 before and 1.1.0 now
    // counts, a tool seen for the first time doesn't. The stored record is replaced whole, so a
    // tool missing from this report counts as new when it returns.
    if (before != stored.end() && before->second != version) changed.emplace(toolName(tool), version);
  }
  (void)context_.defaults.setValue(historyToolVersionsKey, textObject(current));
  auto job =
      context_.tasks.run(Priority::utility, [history = configHistory_, paths, current, changed, historySizeLimit] {
        (void)history->snapshot(paths, current, changed, &ConfigHistory::readText, historySizeLimit);
      });
  // The list is read again once the snapshot is done, and the returned future finishes after that.
  return Tasks::apply(job, this, [this] { reloadHistory(); });
}

void ConfigArea::reloadHistory() {
  setHistoryVersions(configHistory_->versions());
  // Reloads can overlap: if look 4 answers after look 5 was asked for, 4 no longer matches the
  // counter and its answer is dropped. The version list itself is set at once, without waiting for
  // the look.
  const std::uint64_t asked = ++missingPathsAsked_;
  auto job =
      context_.tasks.run(Priority::utility, [versions = historyVersions_] { return missingHistoryPaths(versions); });
  Tasks::apply(job, this, [this, asked](std::set<std::string> missing) {
    if (asked == missingPathsAsked_) setHistoryMissingPaths(std::move(missing));
  });
}

QFuture<std::vector<LineDiff::Entry>> ConfigArea::loadDiff(const ConfigHistory::Version& version) {
  auto promise = std::make_shared<QPromise<std::vector<LineDiff::Entry>>>();
  QFuture<std::vector<LineDiff::Entry>> future = promise->future();
  // The promise is started while its request still waits, so the caller's future counts as running
  // from the beginning. Each path through the queue must finish it, or whoever awaits it would
  // hang.
  promise->start();
  // `QPromise` can't be copied; the shared pointer lets the queue and later the job's callback
  // hold the same one.
  waitingDiffs_.push_back({version, std::move(promise)});
  startWaitingDiffs();
  return future;
}

void ConfigArea::startWaitingDiffs() {
  // Called for each new request and after each finished diff. With two running, a third request
  // stays queued until one ends.
  while (runningDiffs_ < diffsAtOnce && !waitingDiffs_.empty()) {
    WaitingDiff next = std::move(waitingDiffs_.front());
    waitingDiffs_.pop_front();
    // A request cancelled while waiting takes no slot; the loop goes straight on to the next.
    if (next.promise->isCanceled()) {
      next.promise->finish();
      continue;
    }
    ++runningDiffs_;
    auto job = context_.tasks.run(Priority::utility, [history = configHistory_, version = std::move(next.version),
                                                      loader = diffLoader_] { return loader(*history, version); });
    Tasks::apply(job, this, [this, promise = std::move(next.promise)](std::vector<LineDiff::Entry> diff) {
      // The slot is given back before `startWaitingDiffs` is called below; otherwise the count
      // would still be at the limit and the queue would stall.
      --runningDiffs_;
      promise->addResult(std::move(diff));
      promise->finish();
      startWaitingDiffs();
    });
  }
}

QFuture<void> ConfigArea::updateFixableFindings(const DoctorReport& report, std::uint64_t generation) {
  if (!pack_) {
    // Without a pack nothing can be fixed, so results from an earlier pack are cleared.
    setFixableFindings({});
    return Tasks::finished();
  }
  std::vector<Finding> candidates;
  for (const auto& finding : report.findings) {
    const Rule* rule = pack_->rule(finding.ruleID);
    // A finding may name a rule this pack doesn't have, hence the null test. Rules without an
    // automatic fix are sorted out here, before the costlier question to the fixer.
    if (rule && rule->autofix) candidates.push_back(finding);
  }
  std::map<std::string, DiscoveredFile> files;
  for (const auto& file : report.files) files.emplace(file.path, file);  // the first record of a path counts
  auto job = context_.tasks.run(Priority::utility, [pack = *pack_, home = context_.home, history = configHistory_,
                                                    candidates = std::move(candidates), files = std::move(files),
                                                    versions = report.toolVersions] {
    ConfigFixer fixer(pack, home, *history);
    std::set<std::string> fixable;
    for (const auto& finding : candidates) {
      auto file = files.find(finding.path);
      const std::optional<DiscoveredFile> found =
          file == files.end() ? std::nullopt : std::optional<DiscoveredFile>(file->second);
      // Stored by finding id, the key by which `ConfigActions::applyFixes` picks its candidates.
      if (fixer.canFix(finding, found, versions)) fixable.insert(finding.id());
    }
    return fixable;
  });
  return Tasks::apply(job, this, [this, generation](std::set<std::string> fixable) {
    // An answer for an older report is dropped, because its ids describe findings that are no
    // longer shown.
    if (generation == reportGeneration_) setFixableFindings(std::move(fixable));
  });
}

void ConfigArea::checkToolUpdates(const DoctorReport& report) {
  const Date now = context_.clock.now();
  NotificationPolicy policy;
  TextMap<std::string> known = knownToolVersions_;
  std::vector<ToolUpdate> updates = policy.toolUpdates(report.toolVersions, known, now);
  // Set and saved before the early return, so the known versions are kept even when there is no
  // update to list.
  setKnownToolVersions(known);
  (void)NotificationPolicy::saveKnownToolVersions(context_.defaults, known);
  if (updates.empty()) return;

  // New updates are reversed and put before the stored ones: A and B found now, with C stored,
  // give B, A, C.
  std::vector<ToolUpdate> list(updates.rbegin(), updates.rend());
  for (const auto& update : toolUpdates_) list.push_back(update);
  // An update exactly 30 days old stays; one second more and it goes. This runs only when a new
  // update is found, so older ones can remain until then.
  std::erase_if(list, [&](const ToolUpdate& update) { return update.date < now - toolUpdateKeepSeconds; });
  setToolUpdates(list);
  (void)NotificationPolicy::saveToolUpdates(context_.defaults, toolUpdates_);

  // Comes after the list is stored: with announcements off, updates are still recorded and just
  // not notified.
  if (!pack_ || !hooks_.announcesConfigIssues()) return;
  for (const auto& update : updates) {
    std::vector<std::string> lines;
    for (const auto& note : update.releaseNotes(*pack_))
      for (const auto& line : note.notes) lines.push_back(line);
    // An update without release notes stays in the list but sends no notification.
    if (lines.empty()) continue;
    std::string body = lines.front();
    std::erase(body, '`');
    // The first line stands for the rest: three lines give the first followed by "And 2 more."
    if (lines.size() > 1) body += " And " + std::to_string(lines.size() - 1) + " more.";
    PendingNotification notification{PendingNotification::Kind::toolUpdate, "update:" + update.id(),
                                     toolName(update.tool) + " " + update.to + ": what changed", body};
    // Each from its own turn of the event loop, as a posted notification is.
    QMetaObject::invokeMethod(
        this, [this, notification] { context_.notifier.post(notification); }, Qt::QueuedConnection);
  }
}

std::string ConfigArea::toolName(std::string_view id) const {
  // The pack is asked first, so a pack that defines a tool called "any" gives it its own name.
  if (pack_)
    if (const ToolSpec* tool = pack_->tool(id)) return tool->name;
  if (id == "any") return "All tools";
  return std::string(id);
}

std::string ConfigArea::toolNames(const std::vector<std::string>& ids) const {
  std::vector<std::string> names;
  for (const auto& id : ids) names.push_back(toolName(id));
  if (names.empty()) return {};
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + " and " + names[1];
  std::string text;
  // Runs over all names but the last, which the return below adds after "and"; from three names on
  // there is a comma before it.
  for (std::size_t index = 0; index + 1 < names.size(); ++index) text += names[index] + ", ";
  return text + "and " + names.back();
}

std::vector<ToolUpdate> ConfigArea::recentToolUpdates() const {
  // Shorter than the 30 days for which updates are kept, so an update can leave this list while it
  // is still stored. One exactly 14 days old is included.
  const Date cutoff = context_.clock.now() - recentToolUpdateSeconds;
  std::vector<ToolUpdate> recent;
  for (const auto& update : toolUpdates_)
    if (update.date >= cutoff && std::ranges::find(dismissedUpdates_, update.id()) == dismissedUpdates_.end())
      recent.push_back(update);
  return recent;
}

void ConfigArea::dismissToolUpdate(const ToolUpdate& update) {
  // Edited as a copy, because the change is announced by the setter; touching the member directly
  // would leave observers unaware.
  auto dismissed = dismissedUpdates_;
  dismissed.push_back(update.id());
  setDismissedUpdates(dismissed);
  // Written as a whole from the member just set, so the stored array matches the list in memory.
  // The update stays in `toolUpdates_`; `recentToolUpdates` leaves it out by its id.
  std::vector<Value> items;
  for (const auto& id : dismissedUpdates_) items.push_back(Value::string(id));
  (void)context_.defaults.setValue(dismissedUpdatesKey, makeArray(items));
}

std::optional<ConfigFixer> ConfigArea::fixer() const {
  if (!pack_) return std::nullopt;
  // Works on the area's own history, so what it saves there appears in the list after the next
  // `reloadHistory`.
  return ConfigFixer(*pack_, context_.home, *configHistory_);
}

void ConfigArea::startWatching(std::vector<std::string> paths, ServiceFactory::WatchFilter filter,
                               ServiceFactory::WatchHandler handler) {
  // The old watcher stops before the new one is made, so the two never report side by side.
  stopWatching();
  watcher_ = context_.services.fileWatcher(std::move(paths), std::move(filter), std::move(handler));
  // The factory may return none; then nothing is watched and `watcher()` gives null.
  if (watcher_) watcher_->start();
}

void ConfigArea::stopWatching() {
  // Makes a repeated call harmless, which the destructor and `startWatching` count on, as either
  // may run with no watcher.
  if (!watcher_) return;
  watcher_->stop();
  watcher_.reset();
}

}  // namespace lanternwick
