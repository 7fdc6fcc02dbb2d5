/*
 * Builds the services the model works with by wrapping LanternwickKit workers in small adapters,
 * each behind an abstract interface. `Shared` holds one process table, one trash and one action
 * log for the whole factory, plus the machine facts of the home asked for last, and the factory
 * methods hand these to the adapters as shared pointers. Many workers take them by reference, so
 * the adapter keeps the owning pointer beside the worker. In those classes the member order
 * matters: the owner is declared before the worker, so it is built first and destroyed last.
 */
#include "Lanternwick/Model/ServiceFactory.hpp"

#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/MCPSyncRunner.hpp"
#include "LanternwickKit/Disk/CleanupService.hpp"
#include "LanternwickKit/Disk/DiskScanner.hpp"
#include "LanternwickKit/Disk/FreeSpace.hpp"
#include "LanternwickKit/Disk/Protection.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Sessions/LiveSessionScanner.hpp"
#include "LanternwickKit/System/ActionLog.hpp"
#include "LanternwickKit/System/ContainerScanner.hpp"
#include "LanternwickKit/System/DesktopApps.hpp"
#include "LanternwickKit/System/FileWatcher.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/LinuxProcessTable.hpp"
#include "LanternwickKit/System/PortScanner.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"

#include <mutex>

namespace lanternwick {

namespace {

// Holds one `Doctor` for its whole life and passes each run to it. A second caller waits at the
// lock until the first check has ended, so a check belongs on a thread that may block.
class DoctorCheck final : public ConfigCheckService {
 public:
  DoctorCheck(const RulePack& pack, const std::string& home, std::shared_ptr<const SystemFacts> facts)
      : doctor_(pack, {.home = home, .facts = std::move(facts)}) {}
  DoctorReport run(const std::vector<std::string>& watchedFolders) override {
    // One check at a time per doctor: it keeps folder listings between runs.
    std::lock_guard guard(lock_);
    return doctor_.run(watchedFolders, true, true);
  }

 private:
  std::mutex lock_;
  Doctor doctor_;
};

// Adds app icons to what `PortScanner` finds, keeping the order and number of servers as scanned.
class ScannerOfPorts final : public PortScanService {
 public:
  ScannerOfPorts(const RulePack& pack, std::shared_ptr<const ProcessTable> table, const std::string& home,
                 std::shared_ptr<const SystemFacts> facts)
      : table_(std::move(table)), scanner_(pack, *table_, home), facts_(std::move(facts)) {}
  std::vector<DevServer> scan(const std::vector<std::int64_t>& protectedPorts) override {
    std::vector<DevServer> servers = scanner_.scan(protectedPorts);
    // The other listeners' app icons, from the desktop entries read on the
    // first scan that meets one.
    for (DevServer& server : servers) {
      // Dev servers get no icon here. The path test also guards the dereference below.
      if (server.isDevServer || !server.process.executablePath) continue;
      // Threads that arrive together wait for one read. The result then stays for the life of this
      // scanner, so an app installed later shows its icon only with a new scanner. If the read
      // throws, the flag stays unset and the next scan tries again.
      std::call_once(appsRead_, [this] {
        apps_ = DesktopApps::read(applicationFolders(),
                                  [this](std::string_view command) { return facts_->commandPath(command); });
      });
      server.appIcon = apps_.iconFor(*server.process.executablePath);
    }
    return servers;
  }

 private:
  // Must stay above `scanner_`: members are built in the order they are declared, and the scanner
  // is made from `*table_`.
  std::shared_ptr<const ProcessTable> table_;
  PortScanner scanner_;
  std::shared_ptr<const SystemFacts> facts_;
  std::once_flag appsRead_;
  DesktopApps apps_;
};

// Keeps one `PortActions` for all stops, with the log and the grace period of 5.0 set once here.
// `stop` returns the outcome unchanged, and `ServersArea` calls it from a blocking job.
class StopperOfServers final : public ServerStopService {
 public:
  StopperOfServers(std::shared_ptr<const ProcessTable> table, std::shared_ptr<ActionLog> log)
      : table_(std::move(table)), actions_(*table_, {.log = std::move(log), .gracePeriod = 5.0}) {}
  StopOutcome stop(const DevServer& server) override { return actions_.stop(server); }

 private:
  // Declared before `actions_`, which is built from the table it points to.
  std::shared_ptr<const ProcessTable> table_;
  PortActions actions_;
};

// Takes the pack by value and owns that copy, so the caller may replace its own pack while this
// scanner is in use.
class ScannerOfSessions final : public LiveSessionService {
 public:
  ScannerOfSessions(RulePack pack, std::shared_ptr<const ProcessTable> table, const std::string& home)
      : pack_(std::move(pack)), table_(std::move(table)), scanner_(pack_, home, *table_) {}
  std::vector<LiveSession> scan(Date now) override { return scanner_.scan(now); }

 private:
  RulePack pack_;  // the scanner keeps a reference to it
  std::shared_ptr<const ProcessTable> table_;
  LiveSessionScanner scanner_;
};

// Keeps what a disk scan needs but no scanner: each scan builds one from the settings it is given,
// so changed settings count from the next scan on. The size cache is what carries over between
// scans.
class ScannerOfDisk final : public DiskScanService {
 public:
  ScannerOfDisk(RulePack pack, std::string home, std::shared_ptr<SizeCache> sizes,
                std::shared_ptr<const ProcessTable> table, std::shared_ptr<SystemFacts> facts)
      : pack_(std::move(pack)),
        home_(std::move(home)),
        sizes_(std::move(sizes)),
        table_(std::move(table)),
        facts_(std::move(facts)) {}
  DiskReport scan(const AppSettings& settings, std::chrono::seconds sizesKeptFor,
                  const std::function<void(const std::string&)>& progress) override {
    // The scanner gets plain references and a raw pointer to the facts. It is a local object, so
    // the members here outlive it.
    const DiskScanner scanner(pack_, *sizes_, *table_,
                              {.home = home_, .settings = settings, .sizesKeptFor = sizesKeptFor}, facts_.get());
    return scanner.scan(progress);
  }

 private:
  RulePack pack_;
  std::string home_;
  std::shared_ptr<SizeCache> sizes_;
  std::shared_ptr<const ProcessTable> table_;
  std::shared_ptr<SystemFacts> facts_;
};

// Owns everything the cleanup borrows. The protection is worked out from the pack's `neverTouch`
// list and the home when this is built, so a new pack takes effect only through a new runner.
class ServiceCleanup final : public CleanupRunner {
 public:
  ServiceCleanup(const RulePack& pack, const std::string& home, std::shared_ptr<const Trasher> trash,
                 std::shared_ptr<const ProcessTable> table, std::shared_ptr<const SystemFacts> facts,
                 std::shared_ptr<ActionLog> log)
      : trash_(std::move(trash)),
        table_(std::move(table)),
        facts_(std::move(facts)),
        service_(*trash_, *table_, *facts_,
                 {.protection = Protection(pack.defaults.neverTouch, home), .log = std::move(log)}) {}
  std::vector<CleanupResult> clean(const std::vector<DiskItem>& items, const std::set<std::string>& confirmed,
                                   const std::function<void(std::size_t, const DiskItem&)>& onStart,
                                   const std::function<void(std::size_t, const CleanupResult&)>& onResult,
                                   const std::function<bool()>& shouldStop) override {
    // The callbacks go straight through and run on whatever thread the service calls them from;
    // nothing here moves them to another one.
    return service_.clean(items, confirmed, onStart, onResult, shouldStop);
  }

 private:
  std::shared_ptr<const Trasher> trash_;
  std::shared_ptr<const ProcessTable> table_;
  std::shared_ptr<const SystemFacts> facts_;
  CleanupService service_;
};

// Builds a `WorktreeOverview` for each scan from its own pack and home and the settings of that
// call, so nothing is remembered between scans.
class OverviewOfWorktrees final : public WorktreeService {
 public:
  OverviewOfWorktrees(RulePack pack, std::string home) : pack_(std::move(pack)), home_(std::move(home)) {}
  WorktreeScan scan(const AppSettings& settings) override { return WorktreeOverview(pack_, home_, settings).scan(); }
  std::optional<std::string> prune(const std::string& repository, const std::vector<std::string>& paths) override {
    GitService().pruneWorktrees(repository, paths);
    return std::nullopt;
  }

 private:
  RulePack pack_;
  std::string home_;
};

// Has no state but the facts, which each lookup borrows for the length of the call.
class GitHubPullRequests final : public PullRequestService {
 public:
  explicit GitHubPullRequests(std::shared_ptr<const SystemFacts> facts) : facts_(std::move(facts)) {}
  std::vector<PullRequestLookup> lookupAll(const std::vector<PullRequest::Request>& requests) override {
    return PullRequest::lookupAll(requests, *facts_);
  }

 private:
  std::shared_ptr<const SystemFacts> facts_;
};

// Keeps one checker for all checks, and the facts it was built from for at least as long.
class LiveMCPCheck final : public MCPCheckService {
 public:
  explicit LiveMCPCheck(std::shared_ptr<const SystemFacts> facts) : facts_(std::move(facts)), checker_(*facts_) {}
  MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>& project) override {
    return checker_.check(definition, project);
  }

 private:
  // Declared before `checker_`, which is initialised from `*facts_`.
  std::shared_ptr<const SystemFacts> facts_;
  MCPChecker checker_;
};

// Makes a fresh `ContainerScanner` for each call from its own copy of the spec. The protected
// ports arrive with each scan, so a change to them needs no new service.
class DockerContainers final : public ContainerService {
 public:
  DockerContainers(ContainerSpec spec, std::shared_ptr<const SystemFacts> facts)
      : spec_(std::move(spec)), facts_(std::move(facts)) {}
  std::optional<std::vector<Container>> scan(const std::vector<int64_t>& protectedPorts) override {
    return ContainerScanner(spec_, *facts_, protectedPorts).scan();
  }
  std::optional<std::string> stop(const Container& container) override {
    return ContainerScanner(spec_, *facts_, {}).stop(container);
  }

 private:
  ContainerSpec spec_;
  std::shared_ptr<const SystemFacts> facts_;
};

// One updater serves both calls. It is given the bundled pack as its own copy, so the caller's
// pack may change or go.
class SignedPackUpdates final : public RulePackUpdateService {
 public:
  SignedPackUpdates(RulePackUpdater::Configuration configuration, RulePack bundled)
      : updater_(std::move(configuration), std::move(bundled)) {}
  RulePack loadInstalled() override { return updater_.loadInstalled(); }
  RulePackUpdater::Outcome checkForUpdate() override { return updater_.checkForUpdate(); }

 private:
  RulePackUpdater updater_;
};

// The paths, the filter and the handler are fixed when it is built; `start` and `stop` only pass
// on. Watching other paths takes a new object.
class InotifyWatch final : public FileWatchService {
 public:
  InotifyWatch(std::vector<std::string> paths, ServiceFactory::WatchFilter filter, ServiceFactory::WatchHandler handler)
      : watcher_(std::move(paths), std::move(filter), std::move(handler)) {}
  void start() override { watcher_.start(); }
  void stop() override { watcher_.stop(); }

 private:
  FileWatcher watcher_;
};

// Refresh and search go to the same store, so anything it keeps between calls serves both. The
// progress and stop callbacks are handed over as they come.
class StoreOfTranscripts final : public TranscriptService {
 public:
  StoreOfTranscripts(RulePack pack, std::string home, std::string cacheFile)
      : store_(std::move(pack), std::move(home), std::move(cacheFile)) {}
  std::vector<TranscriptSummary> refresh(const SessionStore::Progress& progress) override {
    return store_.refresh(progress);
  }
  std::vector<SessionStore::SearchResult> search(const std::string& query, std::int64_t limit,
                                                 const std::function<bool()>& shouldStop) override {
    return store_.search(query, limit, shouldStop);
  }

 private:
  SessionStore store_;
};

// Turns the runner's result into the service's form: an error becomes its message, and success
// becomes none.
class ToolMCPCopy final : public MCPCopyService {
 public:
  explicit ToolMCPCopy(std::shared_ptr<const SystemFacts> facts) : facts_(std::move(facts)) {}
  std::optional<std::string> copy(const MCPSyncPlan& plan, const std::string& reason, ConfigHistory& history) override {
    // The runner lives for this one call and borrows the caller's `history`, which is not kept
    // afterwards.
    auto copied = MCPSyncRunner(*facts_, history).run(plan, reason);
    if (!copied) return copied.error().message;
    return std::nullopt;
  }

 private:
  std::shared_ptr<const SystemFacts> facts_;
};

}  // namespace

// What all services of one factory have in common. The lock covers `facts` and `factsHome`, which
// change together; the table, the trash and the log are made once with the struct and are read
// without it.
struct SystemServiceFactory::Shared {
  std::mutex lock;
  std::string factsHome;
  std::shared_ptr<SystemFacts> facts;
  std::shared_ptr<const ProcessTable> table = std::make_shared<LinuxProcessTable>();
  std::shared_ptr<const Trasher> trash = std::make_shared<SystemTrash>();
  std::shared_ptr<ActionLog> log = std::make_shared<ActionLog>(ActionLog::appLogPath());

  // One set of machine facts per home: they keep the login shell's PATH.
  std::shared_ptr<SystemFacts> factsFor(const std::string& home) {
    std::lock_guard guard(lock);
    // Only the latest home is remembered: asking for home A, then B, then A again builds three
    // sets. A service made earlier keeps its own pointer, so the facts it uses live on after being
    // replaced here.
    if (!facts || factsHome != home) {
      // The facts are made before the home is noted. If making them throws, the old facts still
      // stand beside the home they belong to.
      facts = std::make_shared<SystemFacts>(home);
      factsHome = home;
    }
    return facts;
  }
};

SystemServiceFactory::SystemServiceFactory() : shared_(std::make_unique<Shared>()) {}
// Defined here because `unique_ptr` needs the complete `Shared` to delete it, and the struct is
// complete only in this file.
SystemServiceFactory::~SystemServiceFactory() = default;

// Hands out the same table that the port scanner, the stopper, the session and disk scanners and
// the cleanup use.
std::shared_ptr<const ProcessTable> SystemServiceFactory::processTable() { return shared_->table; }
std::shared_ptr<const Trasher> SystemServiceFactory::trash() { return shared_->trash; }

// Each call makes a new checker with its own lock, so checks take turns only when they go through
// the same checker.
std::shared_ptr<ConfigCheckService> SystemServiceFactory::configChecker(const RulePack& pack, const std::string& home) {
  return std::make_shared<DoctorCheck>(pack, home, shared_->factsFor(home));
}

std::shared_ptr<PortScanService> SystemServiceFactory::portScanner(const RulePack& pack, const std::string& home) {
  return std::make_shared<ScannerOfPorts>(pack, shared_->table, home, shared_->factsFor(home));
}

// Every stopper writes to the action log that the cleanup also gets.
std::shared_ptr<ServerStopService> SystemServiceFactory::serverStopper() {
  return std::make_shared<StopperOfServers>(shared_->table, shared_->log);
}

std::shared_ptr<LiveSessionService> SystemServiceFactory::liveSessionScanner(const RulePack& pack,
                                                                             const std::string& home) {
  return std::make_shared<ScannerOfSessions>(pack, shared_->table, home);
}

// The size cache comes from the caller, so a scanner made for a new pack can go on with sizes
// already measured.
std::shared_ptr<DiskScanService> SystemServiceFactory::diskScanner(const RulePack& pack, const std::string& home,
                                                                   std::shared_ptr<SizeCache> sizes) {
  return std::make_shared<ScannerOfDisk>(pack, home, std::move(sizes), shared_->table, shared_->factsFor(home));
}

std::shared_ptr<CleanupRunner> SystemServiceFactory::cleanup(const RulePack& pack, const std::string& home) {
  return std::make_shared<ServiceCleanup>(pack, home, shared_->trash, shared_->table, shared_->factsFor(home),
                                          shared_->log);
}

std::shared_ptr<WorktreeService> SystemServiceFactory::worktrees(const RulePack& pack, const std::string& home) {
  return std::make_shared<OverviewOfWorktrees>(pack, home);
}

std::shared_ptr<PullRequestService> SystemServiceFactory::pullRequests(const std::string& home) {
  return std::make_shared<GitHubPullRequests>(shared_->factsFor(home));
}

std::shared_ptr<MCPCheckService> SystemServiceFactory::mcpChecker(const std::string& home) {
  return std::make_shared<LiveMCPCheck>(shared_->factsFor(home));
}

std::shared_ptr<ContainerService> SystemServiceFactory::containers(const RulePack& pack, const std::string& home) {
  // A pack without a container section gives no service. `ServersArea` takes the null as having no
  // scanner and lists nothing; the check also guards the dereference below.
  if (!pack.defaults.containers) return nullptr;
  return std::make_shared<DockerContainers>(*pack.defaults.containers, shared_->factsFor(home));
}

std::shared_ptr<RulePackUpdateService> SystemServiceFactory::rulePackUpdater(
    RulePackUpdater::Configuration configuration, const RulePack& bundled) {
  return std::make_shared<SignedPackUpdates>(std::move(configuration), bundled);
}

std::vector<FolderSuggestion> SystemServiceFactory::suggestFolders(const RulePack& pack, const std::string& home) {
  return FolderSuggestions(pack, home).suggest({});
}

std::optional<std::int64_t> SystemServiceFactory::freeBytes(const std::string& folder) {
  return FreeSpace::available(folder);
}

// The caller becomes the only owner, and the watcher is destroyed when that pointer is let go.
std::unique_ptr<FileWatchService> SystemServiceFactory::fileWatcher(std::vector<std::string> paths, WatchFilter filter,
                                                                    WatchHandler handler) {
  return std::make_unique<InotifyWatch>(std::move(paths), std::move(filter), std::move(handler));
}

// The pack, the home and the cache path are copied into the store, so none of the arguments has to
// outlive this call.
std::shared_ptr<TranscriptService> SystemServiceFactory::transcripts(const RulePack& pack, const std::string& home,
                                                                     const std::string& cacheFile) {
  return std::make_shared<StoreOfTranscripts>(pack, home, cacheFile);
}

// Only the facts are bound here; the plan, the reason and the history come with each copy.
std::shared_ptr<MCPCopyService> SystemServiceFactory::mcpCopier(const std::string& home) {
  return std::make_shared<ToolMCPCopy>(shared_->factsFor(home));
}

}  // namespace lanternwick
