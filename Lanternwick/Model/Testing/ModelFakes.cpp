/*
 * Implements the gates, the call log and the fake services that stand in for real ones in tests. A
 * call to a gated service goes through the factory's `pass`, which logs it, waits at the gate for
 * its kind if there is one, and logs it again with " done"; the service then answers from the
 * factory's settings. Most services keep a plain reference to the factory, so it must outlive
 * them. Jobs run on several threads, so the gates, the log and the noted arguments are each read
 * and written under a mutex.
 */
#include "Lanternwick/Model/Testing/ModelFakes.hpp"

#include "LanternwickKit/Disk/CleanupService.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"

#include <chrono>

namespace lanternwick {

// Wakes nobody, since closing can't end a wait. A job already past the gate runs on; the next call
// to `wait` blocks.
void Gate::close() {
  std::lock_guard guard(lock_);
  closed_ = true;
}

void Gate::open() {
  {
    // The lock ends before the notify, so a woken thread doesn't run straight into a mutex that is
    // still held.
    std::lock_guard guard(lock_);
    closed_ = false;
  }
  // Jobs and a test in `waitForWaiting` sleep on the same condition variable, so waking just one
  // could wake the wrong one.
  changed_.notify_all();
}

// At an open gate the lock is held from the increment to the decrement, so `waiting` never shows a
// job that merely walks through. At a closed gate the wait gives up the lock, and the job is
// counted until it leaves.
void Gate::wait() {
  std::unique_lock guard(lock_);
  ++waiting_;
  // Wakes a test in `waitForWaiting`, which must look at the raised count again.
  changed_.notify_all();
  // The condition is read again on each wake, so a gate opened and closed again at once can still
  // hold a job that hadn't woken in between.
  changed_.wait(guard, [this] { return !closed_; });
  --waiting_;
  changed_.notify_all();
}

int Gate::waiting() const {
  std::lock_guard guard(lock_);
  return waiting_;
}

bool Gate::waitForWaiting(int count) const {
  std::unique_lock guard(lock_);
  // At least `count` is enough: with three jobs waiting, a wait for two returns true at once. At
  // the time limit the condition is checked once more and its value is the result.
  return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return waiting_ >= count; });
}

// One mutex puts the calls of all threads into a single order, which is what tests compare.
void CallLog::record(std::string call) {
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
}

// Returns a copy, so a test can go through it while jobs still add to the log.
std::vector<std::string> CallLog::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

// A gated call leaves two lines, so both match its prefix: after "stop 12" and "stop 12 done",
// counting "stop 12" gives 2. It would match "stop 123" too, and an empty prefix counts every
// line.
int CallLog::count(const std::string& prefix) const {
  std::lock_guard guard(lock_);
  int count = 0;
  for (const auto& call : calls_) count += call.starts_with(prefix) ? 1 : 0;
  return count;
}

// A job held at a gate during this still adds its " done" line later, without the line that began
// it.
void CallLog::clear() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

namespace {

// Each fake service forwards to the factory, which holds the settings, the
// gates and the log, so a test can change them after the model made its
// services.
class FakeCheck final : public ConfigCheckService {
 public:
  explicit FakeCheck(FakeServiceFactory& factory) : factory_(factory) {}
  DoctorReport run(const std::vector<std::string>& folders) override {
    factory_.pass("check", "check");
    return factory_.settings.check(folders);
  }

 private:
  FakeServiceFactory& factory_;
};

class FakePortScan final : public PortScanService {
 public:
  explicit FakePortScan(FakeServiceFactory& factory) : factory_(factory) {}
  std::vector<DevServer> scan(const std::vector<std::int64_t>&) override {
    factory_.pass("portScan", "portScan");
    return factory_.settings.portScan();
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeStop final : public ServerStopService {
 public:
  explicit FakeStop(FakeServiceFactory& factory) : factory_(factory) {}
  StopOutcome stop(const DevServer& server) override {
    // The pid tells the servers apart in the log (pid 42 gives "stop 42"), while the gate "stop"
    // holds the stops of all of them.
    factory_.pass("stop", "stop " + std::to_string(server.process.pid));
    return factory_.settings.stop(server);
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeSessions final : public LiveSessionService {
 public:
  explicit FakeSessions(FakeServiceFactory& factory) : factory_(factory) {}
  std::vector<LiveSession> scan(Date) override {
    factory_.pass("liveSessions", "liveSessions");
    return factory_.settings.liveSessions();
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeDiskScan final : public DiskScanService {
 public:
  explicit FakeDiskScan(FakeServiceFactory& factory) : factory_(factory) {}
  DiskReport scan(const AppSettings&, std::chrono::seconds sizesKeptFor,
                  const std::function<void(const std::string&)>&) override {
    // Noted before the gate, so a test can read the value while the scan is still held.
    factory_.noteDiskScan(sizesKeptFor);
    factory_.pass("diskScan", "diskScan");
    return factory_.settings.diskScan();
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeCleanup final : public CleanupRunner {
 public:
  explicit FakeCleanup(FakeServiceFactory& factory) : factory_(factory) {}
  std::vector<CleanupResult> clean(const std::vector<DiskItem>& items, const std::set<std::string>&,
                                   const std::function<void(std::size_t, const DiskItem&)>& onStart,
                                   const std::function<void(std::size_t, const CleanupResult&)>& onResult,
                                   const std::function<bool()>& shouldStop) override {
    std::vector<CleanupResult> results;
    // As the service does: once asked to stop, every item left is skipped
    // untouched and still reported.
    bool stopped = false;
    for (std::size_t index = 0; index < items.size(); ++index) {
      // Asked before each item and never again once the answer was yes. A stop that comes while an
      // item waits at the gate takes effect from the next item on.
      stopped = stopped || (shouldStop && shouldStop());
      // Without a `cleanItem` answer, this "done" result is what the item reports.
      CleanupResult result{items[index], CleanupResult::Outcome::done(), {}};
      // With three items and a stop seen before the second, `onStart` hears of index 0 only,
      // `onResult` of 0, 1 and 2, and three results come back. Skipped items neither reach the
      // gate nor appear in the log.
      if (stopped) {
        result.outcome = CleanupResult::Outcome::skipped(std::string(CleanupService::notStartedMessage));
      } else {
        if (onStart) onStart(index, items[index]);
        factory_.pass("clean", "clean " + items[index].id);
        if (factory_.settings.cleanItem) result = factory_.settings.cleanItem(items[index]);
      }
      // Must come before the move below, which empties `result`.
      if (onResult) onResult(index, result);
      results.push_back(std::move(result));
    }
    return results;
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeWorktrees final : public WorktreeService {
 public:
  explicit FakeWorktrees(FakeServiceFactory& factory) : factory_(factory) {}
  WorktreeScan scan(const AppSettings&) override {
    factory_.pass("worktreeScan", "worktreeScan");
    return factory_.settings.worktreeScan();
  }
  // Has no setting for its answer: each prune gives nullopt, and a test sees it through the log
  // and its own gate.
  std::optional<std::string> prune(const std::string& repository, const std::vector<std::string>&) override {
    factory_.pass("prune", "prune " + repository);
    return std::nullopt;
  }

 private:
  FakeServiceFactory& factory_;
};

class FakePullRequests final : public PullRequestService {
 public:
  explicit FakePullRequests(FakeServiceFactory& factory) : factory_(factory) {}
  // Looks the requests up one after another, each with its own log lines and its own stop at the
  // gate, and answers in the order of the requests. An empty list logs nothing.
  std::vector<PullRequestLookup> lookupAll(const std::vector<PullRequest::Request>& requests) override {
    std::vector<PullRequestLookup> lookups;
    for (const auto& request : requests) {
      factory_.pass("pullRequest", "pullRequest " + request.folder);
      lookups.push_back(factory_.settings.pullRequest(request));
    }
    return lookups;
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeMCPCheck final : public MCPCheckService {
 public:
  explicit FakeMCPCheck(FakeServiceFactory& factory) : factory_(factory) {}
  MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>&) override {
    // The identity key in the log tells which definition was checked; the gate is shared by all of
    // them.
    factory_.pass("mcpCheck", "mcpCheck " + MCPDefinition::identityKey(definition));
    return factory_.settings.mcpCheck(definition);
  }

 private:
  FakeServiceFactory& factory_;
};

class FakeContainers final : public ContainerService {
 public:
  explicit FakeContainers(FakeServiceFactory& factory) : factory_(factory) {}
  // To see containers a test sets both `hasContainers`, or the factory makes no service, and
  // `containers`, which is nullopt by default.
  std::optional<std::vector<Container>> scan(const std::vector<int64_t>&) override {
    factory_.pass("containers", "containers");
    return factory_.settings.containers;
  }
  std::optional<std::string> stop(const Container& container) override {
    factory_.pass("containerStop", "containerStop " + container.id);
    return factory_.settings.containerStop(container);
  }

 private:
  FakeServiceFactory& factory_;
};

class FakePackUpdates final : public RulePackUpdateService {
 public:
  FakePackUpdates(FakeServiceFactory& factory, RulePack bundled) : factory_(factory), bundled_(std::move(bundled)) {}
  // Neither logged nor gated. Without an installed pack in the settings it gives the bundled one,
  // of which this object keeps its own copy.
  RulePack loadInstalled() override { return factory_.settings.installedPack.value_or(bundled_); }
  RulePackUpdater::Outcome checkForUpdate() override {
    factory_.pass("packUpdate", "packUpdate");
    return factory_.settings.packUpdate;
  }

 private:
  FakeServiceFactory& factory_;
  RulePack bundled_;
};

class FakeTranscripts final : public TranscriptService {
 public:
  explicit FakeTranscripts(FakeServiceFactory& factory) : factory_(factory) {}
  // Progress and the answer come after `pass`, so "usage done" is logged before either. While the
  // gate is closed no progress is reported.
  std::vector<TranscriptSummary> refresh(const SessionStore::Progress& progress) override {
    factory_.pass("usage", "usage");
    const std::int64_t count = factory_.settings.transcriptCount;
    // A count of 60 reports 0, 25 and 50, never 60 itself; a count of 0 reports nothing.
    for (std::int64_t done = 0; done < count; done += 25)
      if (progress) progress(done, count);
    return factory_.settings.usage();
  }
  std::vector<SessionStore::SearchResult> search(const std::string& query, std::int64_t limit,
                                                 const std::function<bool()>&) override {
    // The limit is only logged; the results come back as the test set them, however many there
    // are.
    factory_.pass("search", "search " + query + " " + std::to_string(limit));
    return factory_.settings.search(query);
  }

 private:
  FakeServiceFactory& factory_;
};

// Watches nothing: changes reach the model when a test calls the handler from `lastWatchHandler`.
// It shares the log instead of referring to the factory, and has no gate.
class FakeWatch final : public FileWatchService {
 public:
  FakeWatch(std::shared_ptr<CallLog> log, std::size_t paths) : log_(std::move(log)), paths_(paths) {}
  void start() override { log_->record("watch start " + std::to_string(paths_)); }
  void stop() override { log_->record("watch stop"); }

 private:
  std::shared_ptr<CallLog> log_;
  std::size_t paths_;
};

class FakeMCPCopy final : public MCPCopyService {
 public:
  explicit FakeMCPCopy(FakeServiceFactory& factory) : factory_(factory) {}
  // The history is handed on by reference, so the test's answer can change it as a real copy
  // would.
  std::optional<std::string> copy(const MCPSyncPlan& plan, const std::string& reason, ConfigHistory& history) override {
    factory_.pass("mcpCopy", "mcpCopy " + plan.target + " " + reason);
    return factory_.settings.mcpCopy(plan, reason, history);
  }

 private:
  FakeServiceFactory& factory_;
};

}  // namespace

// `callLog` must not be null, since `pass` uses it unchecked. `trasher` stays null until a test
// sets it.
FakeServiceFactory::FakeServiceFactory(std::shared_ptr<CallLog> callLog)
    : log(std::move(callLog)), table(std::make_shared<EmptyProcessTable>()) {}

std::shared_ptr<Gate> FakeServiceFactory::hold(const std::string& kind) {
  std::lock_guard guard(lock_);
  // Makes an empty entry for a new kind, filled below. A kind held before keeps its gate, so jobs
  // already waiting there and later ones are let through together.
  auto& gate = settings.gates[kind];
  if (!gate) gate = std::make_shared<Gate>();
  gate->close();
  return gate;
}

// Hands out a shared pointer so that the caller waits without the factory's lock. Waiting under it
// would block `hold` and every other job that looks for its gate.
std::shared_ptr<Gate> FakeServiceFactory::gateFor(const std::string& kind) const {
  std::lock_guard guard(lock_);
  auto found = settings.gates.find(kind);
  return found == settings.gates.end() ? nullptr : found->second;
}

void FakeServiceFactory::noteDiskScan(std::chrono::seconds sizesKeptFor) {
  std::lock_guard guard(lock_);
  diskScanSizesKeptFor_.push_back(sizesKeptFor);
}

std::vector<std::chrono::seconds> FakeServiceFactory::diskScanSizesKeptFor() const {
  std::lock_guard guard(lock_);
  return diskScanSizesKeptFor_;
}

// The gate is looked up once, so `hold` must come before the job gets here to stop it. The " done"
// line means the gate was passed; the service makes its answer after that, so an answer set before
// the gate opens still counts for a held job.
void FakeServiceFactory::pass(const std::string& kind, const std::string& call) {
  log->record(call);
  if (auto gate = gateFor(kind)) gate->wait();
  log->record(call + " done");
}

std::shared_ptr<ConfigCheckService> FakeServiceFactory::configChecker(const RulePack&, const std::string&) {
  // The only service maker that logs, so a test can count how often a checker was made. Counting
  // "check" doesn't include this line, since it begins with "make".
  log->record("make checker");
  return std::make_shared<FakeCheck>(*this);
}

std::shared_ptr<PortScanService> FakeServiceFactory::portScanner(const RulePack&, const std::string&) {
  return std::make_shared<FakePortScan>(*this);
}

std::shared_ptr<ServerStopService> FakeServiceFactory::serverStopper() { return std::make_shared<FakeStop>(*this); }

std::shared_ptr<LiveSessionService> FakeServiceFactory::liveSessionScanner(const RulePack&, const std::string&) {
  return std::make_shared<FakeSessions>(*this);
}

std::shared_ptr<DiskScanService> FakeServiceFactory::diskScanner(const RulePack&, const std::string&,
                                                                 std::shared_ptr<SizeCache>) {
  return std::make_shared<FakeDiskScan>(*this);
}

std::shared_ptr<CleanupRunner> FakeServiceFactory::cleanup(const RulePack&, const std::string&) {
  return std::make_shared<FakeCleanup>(*this);
}

std::shared_ptr<WorktreeService> FakeServiceFactory::worktrees(const RulePack&, const std::string&) {
  return std::make_shared<FakeWorktrees>(*this);
}

std::shared_ptr<PullRequestService> FakeServiceFactory::pullRequests(const std::string&) {
  return std::make_shared<FakePullRequests>(*this);
}

std::shared_ptr<MCPCheckService> FakeServiceFactory::mcpChecker(const std::string&) {
  return std::make_shared<FakeMCPCheck>(*this);
}

std::shared_ptr<ContainerService> FakeServiceFactory::containers(const RulePack&, const std::string&) {
  // Read at each call, so changing it later affects only the next request for the service.
  if (!settings.hasContainers) return nullptr;
  return std::make_shared<FakeContainers>(*this);
}

std::shared_ptr<RulePackUpdateService> FakeServiceFactory::rulePackUpdater(RulePackUpdater::Configuration configuration,
                                                                           const RulePack& bundled) {
  {
    std::lock_guard guard(lock_);
    updaterConfiguration_ = std::move(configuration);
  }
  return std::make_shared<FakePackUpdates>(*this, bundled);
}

// Answered at once, without a gate, so there is no " done" line.
std::optional<std::int64_t> FakeServiceFactory::freeBytes(const std::string&) {
  log->record("freeBytes");
  return settings.freeBytes;
}

std::vector<FolderSuggestion> FakeServiceFactory::suggestFolders(const RulePack&, const std::string&) {
  log->record("suggestFolders");
  return settings.suggestions;
}

std::optional<RulePackUpdater::Configuration> FakeServiceFactory::updaterConfiguration() const {
  std::lock_guard guard(lock_);
  return updaterConfiguration_;
}

// Remembers its arguments when the watcher is made, before `start`, and each new watcher replaces
// those of the one before.
std::unique_ptr<FileWatchService> FakeServiceFactory::fileWatcher(std::vector<std::string> paths, WatchFilter filter,
                                                                  WatchHandler handler) {
  {
    std::lock_guard guard(lock_);
    lastHandler_ = handler;
    lastFilter_ = filter;
    // Copied, not moved, because the size is still needed below.
    lastPaths_ = paths;
  }
  return std::make_unique<FakeWatch>(log, paths.size());
}

std::shared_ptr<TranscriptService> FakeServiceFactory::transcripts(const RulePack&, const std::string&,
                                                                   const std::string&) {
  return std::make_shared<FakeTranscripts>(*this);
}

// Returns a copy, so the test calls the handler without holding the factory's lock.
ServiceFactory::WatchHandler FakeServiceFactory::lastWatchHandler() const {
  std::lock_guard guard(lock_);
  return lastHandler_;
}

ServiceFactory::WatchFilter FakeServiceFactory::lastWatchFilter() const {
  std::lock_guard guard(lock_);
  return lastFilter_;
}

std::vector<std::string> FakeServiceFactory::lastWatchPaths() const {
  std::lock_guard guard(lock_);
  return lastPaths_;
}

std::optional<std::string> FakeBuildInfo::infoString(std::string_view key) const {
  auto found = keys.find(key);
  // A key with an empty value counts as missing, just like one that isn't there.
  if (found == keys.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::shared_ptr<MCPCopyService> FakeServiceFactory::mcpCopier(const std::string&) {
  return std::make_shared<FakeMCPCopy>(*this);
}

}  // namespace lanternwick
