#pragma once

// Where the model gets every service that runs commands, walks the disk or
// touches the process table: the real ones from `SystemServiceFactory`, fakes
// that record their calls (and can be held open by gates) in tests and in the
// screen kit. Each service here is a small interface over the Kit's class of
// the same job, so a fake is a few lines and the model never knows which it
// has. Every method may be called from any thread; the real ones lock what
// they keep.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/Config/MCPChecker.hpp"
#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "LanternwickKit/Config/MCPSyncPlan.hpp"
#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "LanternwickKit/System/Container.hpp"
#include "LanternwickKit/System/DevServer.hpp"
#include "LanternwickKit/System/PortActions.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "LanternwickKit/System/RulePackUpdater.hpp"
#include "LanternwickKit/System/Trasher.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class ConfigCheckService {
 public:
  virtual ~ConfigCheckService() = default;
  // Every configuration file of the home folder and the watched folders,
  // checked against the pack (versions probed, managed files included).
  virtual DoctorReport run(const std::vector<std::string>& watchedFolders) = 0;
};

class DiskScanService {
 public:
  virtual ~DiskScanService() = default;
  // A folder measured by an earlier scan less than `sizesKeptFor` ago, and
  // unchanged as far as its signature tells, keeps that size; zero measures
  // every folder afresh.
  virtual DiskReport scan(const AppSettings& settings, std::chrono::seconds sizesKeptFor,
                          const std::function<void(const std::string&)>& progress) = 0;
};

class CleanupRunner {
 public:
  virtual ~CleanupRunner() = default;
  virtual std::vector<CleanupResult> clean(const std::vector<DiskItem>& items, const std::set<std::string>& confirmed,
                                           const std::function<void(std::size_t, const DiskItem&)>& onStart,
                                           const std::function<void(std::size_t, const CleanupResult&)>& onResult,
                                           const std::function<bool()>& shouldStop) = 0;
};

class WorktreeService {
 public:
  virtual ~WorktreeService() = default;
  virtual WorktreeScan scan(const AppSettings& settings) = 0;
  // Drops the repository's records of the worktrees at `paths` whose folders
  // are gone, and no other record; a sentence when it fails.
  virtual std::optional<std::string> prune(const std::string& repository, const std::vector<std::string>& paths) = 0;
};

class PullRequestService {
 public:
  virtual ~PullRequestService() = default;
  virtual std::vector<PullRequestLookup> lookupAll(const std::vector<PullRequest::Request>& requests) = 0;
};

class MCPCheckService {
 public:
  virtual ~MCPCheckService() = default;
  virtual MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>& project) = 0;
};

class ContainerService {
 public:
  virtual ~ContainerService() = default;
  // None when the containers can't be listed.
  virtual std::optional<std::vector<Container>> scan(const std::vector<int64_t>& protectedPorts) = 0;
  // The failure sentence, or none when the container was stopped.
  virtual std::optional<std::string> stop(const Container& container) = 0;
};

class RulePackUpdateService {
 public:
  virtual ~RulePackUpdateService() = default;
  // The newest verified pack installed by an earlier update, else the bundled one.
  virtual RulePack loadInstalled() = 0;
  virtual RulePackUpdater::Outcome checkForUpdate() = 0;
};

class FileWatchService {
 public:
  virtual ~FileWatchService() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
};

class PortScanService {
 public:
  virtual ~PortScanService() = default;
  // Every listening process; locks what it keeps between scans.
  virtual std::vector<DevServer> scan(const std::vector<std::int64_t>& protectedPorts) = 0;
};

class LiveSessionService {
 public:
  virtual ~LiveSessionService() = default;
  // The running agent sessions and helpers; keeps the previous snapshot for CPU.
  virtual std::vector<LiveSession> scan(Date now) = 0;
};

class ServerStopService {
 public:
  virtual ~ServerStopService() = default;
  virtual StopOutcome stop(const DevServer& server) = 0;
};

// The agents' transcripts: token use read through a cache, and full-text search.
class TranscriptService {
 public:
  virtual ~TranscriptService() = default;
  // Every transcript's summary; `progress` hears (done, total) before every 25th.
  virtual std::vector<TranscriptSummary> refresh(const SessionStore::Progress& progress) = 0;
  // At most `limit` transcripts holding the query, newest first; `shouldStop`
  // is asked before each file.
  virtual std::vector<SessionStore::SearchResult> search(const std::string& query, std::int64_t limit,
                                                         const std::function<bool()>& shouldStop) = 0;
};

class MCPCopyService {
 public:
  virtual ~MCPCopyService() = default;
  // Carries the plan out after saving a copy of every file it touches under
  // `reason`; the failure sentence, or none.
  virtual std::optional<std::string> copy(const MCPSyncPlan& plan, const std::string& reason,
                                          ConfigHistory& history) = 0;
};

class ServiceFactory {
 public:
  using WatchFilter = std::function<bool(const std::string& path)>;
  using WatchHandler = std::function<void(std::vector<std::string> paths)>;

  virtual ~ServiceFactory() = default;

  virtual std::shared_ptr<const ProcessTable> processTable() = 0;
  virtual std::shared_ptr<const Trasher> trash() = 0;

  virtual std::shared_ptr<ConfigCheckService> configChecker(const RulePack& pack, const std::string& home) = 0;
  virtual std::shared_ptr<PortScanService> portScanner(const RulePack& pack, const std::string& home) = 0;
  virtual std::shared_ptr<LiveSessionService> liveSessionScanner(const RulePack& pack, const std::string& home) = 0;
  // Stops with a grace period of 5 s, logged to the app's action log.
  virtual std::shared_ptr<ServerStopService> serverStopper() = 0;
  virtual std::shared_ptr<DiskScanService> diskScanner(const RulePack& pack, const std::string& home,
                                                       std::shared_ptr<SizeCache> sizes) = 0;
  virtual std::shared_ptr<CleanupRunner> cleanup(const RulePack& pack, const std::string& home) = 0;
  virtual std::shared_ptr<WorktreeService> worktrees(const RulePack& pack, const std::string& home) = 0;
  virtual std::shared_ptr<PullRequestService> pullRequests(const std::string& home) = 0;
  virtual std::shared_ptr<MCPCheckService> mcpChecker(const std::string& home) = 0;
  // None when the pack names no container commands.
  virtual std::shared_ptr<ContainerService> containers(const RulePack& pack, const std::string& home) = 0;
  virtual std::shared_ptr<RulePackUpdateService> rulePackUpdater(RulePackUpdater::Configuration configuration,
                                                                 const RulePack& bundled) = 0;
  // The folders holding the repositories the agents worked in, most first.
  virtual std::vector<FolderSuggestion> suggestFolders(const RulePack& pack, const std::string& home) = 0;
  // Free bytes of the volume holding the folder; none when it can't be read.
  virtual std::optional<std::int64_t> freeBytes(const std::string& folder) = 0;
  virtual std::unique_ptr<FileWatchService> fileWatcher(std::vector<std::string> paths, WatchFilter filter,
                                                        WatchHandler handler) = 0;
  // The transcript store, keeping its summaries in `cacheFile`.
  virtual std::shared_ptr<TranscriptService> transcripts(const RulePack& pack, const std::string& home,
                                                         const std::string& cacheFile) = 0;
  // Copies MCP servers between tools with the tools' own commands, found
  // with the home folder's machine facts.
  virtual std::shared_ptr<MCPCopyService> mcpCopier(const std::string& home) = 0;
};

// The services of this machine.
class SystemServiceFactory final : public ServiceFactory {
 public:
  SystemServiceFactory();
  ~SystemServiceFactory() override;

  std::shared_ptr<const ProcessTable> processTable() override;
  std::shared_ptr<const Trasher> trash() override;
  std::shared_ptr<ConfigCheckService> configChecker(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<PortScanService> portScanner(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<ServerStopService> serverStopper() override;
  std::shared_ptr<LiveSessionService> liveSessionScanner(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<DiskScanService> diskScanner(const RulePack& pack, const std::string& home,
                                               std::shared_ptr<SizeCache> sizes) override;
  std::shared_ptr<CleanupRunner> cleanup(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<WorktreeService> worktrees(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<PullRequestService> pullRequests(const std::string& home) override;
  std::shared_ptr<MCPCheckService> mcpChecker(const std::string& home) override;
  std::shared_ptr<ContainerService> containers(const RulePack& pack, const std::string& home) override;
  std::shared_ptr<RulePackUpdateService> rulePackUpdater(RulePackUpdater::Configuration configuration,
                                                         const RulePack& bundled) override;
  std::optional<std::int64_t> freeBytes(const std::string& folder) override;
  std::vector<FolderSuggestion> suggestFolders(const RulePack& pack, const std::string& home) override;
  std::unique_ptr<FileWatchService> fileWatcher(std::vector<std::string> paths, WatchFilter filter,
                                                WatchHandler handler) override;
  std::shared_ptr<TranscriptService> transcripts(const RulePack& pack, const std::string& home,
                                                 const std::string& cacheFile) override;
  std::shared_ptr<MCPCopyService> mcpCopier(const std::string& home) override;

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace lanternwick
