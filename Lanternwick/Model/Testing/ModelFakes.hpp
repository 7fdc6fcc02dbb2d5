#pragma once

// Fakes of every service and seam the model uses, for tests and the screen
// kit. Each records its calls, in order, in one `CallLog` shared by all of
// them (so a test can see that a check ended before the watcher restarted),
// answers with what the test set, and can be held open by a `Gate`.

#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/ServiceFactory.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// A door a fake's job waits at. Open unless closed; `open` lets every waiting
// and later job through.
class Gate {
 public:
  void close();
  void open();
  void wait();
  // How many jobs wait at it now.
  int waiting() const;
  // Waits (on the test's thread) until `count` jobs wait here, however slowly a
  // busy machine starts them; false after a minute.
  bool waitForWaiting(int count) const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool closed_ = false;
  int waiting_ = 0;
};

class CallLog {
 public:
  void record(std::string call);
  std::vector<std::string> calls() const;
  // How many calls start with `prefix`.
  int count(const std::string& prefix) const;
  void clear();

 private:
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
};

// What the fakes answer and where they wait; set before the call, read from
// any thread under the fake's lock.
struct FakeServiceSettings {
  std::function<std::vector<DevServer>()> portScan = [] {
    return std::vector<DevServer>{};
  };
  std::function<std::vector<LiveSession>()> liveSessions = [] {
    return std::vector<LiveSession>{};
  };
  std::function<StopOutcome(const DevServer&)> stop = [](const auto&) {
    return StopOutcome::stopped(false);
  };
  std::function<DoctorReport(const std::vector<std::string>& folders)> check = [](const auto&) {
    return DoctorReport{};
  };
  std::function<DiskReport()> diskScan = [] {
    return DiskReport{};
  };
  std::function<CleanupResult(const DiskItem&)> cleanItem;
  std::function<WorktreeScan()> worktreeScan = [] {
    return WorktreeScan{};
  };
  std::function<PullRequestLookup(const PullRequest::Request&)> pullRequest = [](const auto&) {
    return PullRequestLookup::notFound();
  };
  std::function<MCPCheckResult(const MCPDefinition&)> mcpCheck = [](const auto&) {
    return MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt);
  };
  std::optional<std::vector<Container>> containers;
  bool hasContainers = false;
  std::optional<RulePack> installedPack;
  RulePackUpdater::Outcome packUpdate{RulePackUpdater::Outcome::Kind::upToDate, ""};
  std::optional<std::int64_t> freeBytes;
  std::vector<FolderSuggestion> suggestions;
  // The transcripts a usage load lists (progress comes before every 25th),
  // what it gives, and what a search finds.
  std::int64_t transcriptCount = 0;
  std::function<std::vector<TranscriptSummary>()> usage = [] {
    return std::vector<TranscriptSummary>{};
  };
  std::function<std::vector<SessionStore::SearchResult>(const std::string& query)> search = [](const auto&) {
    return std::vector<SessionStore::SearchResult>{};
  };
  std::function<std::optional<std::string>(const Container&)> containerStop = [](const auto&) {
    return std::optional<std::string>{};
  };
  // What a copy of an MCP server does after it was recorded ("mcpCopy <target> <reason>").
  std::function<std::optional<std::string>(const MCPSyncPlan&, const std::string& reason, ConfigHistory&)> mcpCopy =
      [](const auto&, const auto&, auto&) {
        return std::optional<std::string>();
      };

  // Where each kind of job waits; none: it runs through.
  std::map<std::string, std::shared_ptr<Gate>> gates;
};

class FakeServiceFactory final : public ServiceFactory {
 public:
  explicit FakeServiceFactory(std::shared_ptr<CallLog> log);

  std::shared_ptr<CallLog> log;
  FakeServiceSettings settings;
  std::shared_ptr<const ProcessTable> table;
  std::shared_ptr<const Trasher> trasher;

  // Closes (making when needed) the gate of one kind of job: "check", "portScan", "stop",
  // "diskScan", "clean", "worktreeScan", "prune", "pullRequest", "mcpCheck",
  // "containers", "containerStop", "packUpdate", "usage", "search", "mcpCopy".
  std::shared_ptr<Gate> hold(const std::string& kind);
  // Runs the kind's job past its gate, if any; records `call` first.
  void pass(const std::string& kind, const std::string& call);
  // How long each disk scan let sizes be kept, in the order the scans started.
  void noteDiskScan(std::chrono::seconds sizesKeptFor);
  std::vector<std::chrono::seconds> diskScanSizesKeptFor() const;

  std::shared_ptr<const ProcessTable> processTable() override { return table; }
  std::shared_ptr<const Trasher> trash() override { return trasher; }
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

  // The handler and filter of the watcher started last, to feed it changes.
  WatchHandler lastWatchHandler() const;
  WatchFilter lastWatchFilter() const;
  std::vector<std::string> lastWatchPaths() const;
  // The configuration the model built its updater with, if it built one.
  std::optional<RulePackUpdater::Configuration> updaterConfiguration() const;

 private:
  std::shared_ptr<Gate> gateFor(const std::string& kind) const;
  mutable std::mutex lock_;
  WatchHandler lastHandler_;
  WatchFilter lastFilter_;
  std::vector<std::string> lastPaths_;
  std::optional<RulePackUpdater::Configuration> updaterConfiguration_;
  std::vector<std::chrono::seconds> diskScanSizesKeptFor_;
};

class FakeBuildInfo final : public BuildInfo {
 public:
  std::map<std::string, std::string, std::less<>> keys;
  std::optional<std::string> infoString(std::string_view key) const override;
};

class RecordingNotifier final : public NotificationSink {
 public:
  std::vector<PendingNotification> posted;
  void post(const PendingNotification& notification) override { posted.push_back(notification); }
};

class RecordingWidgetWriter final : public WidgetWriter {
 public:
  std::vector<std::string> written;
  std::optional<std::string> failure;
  std::optional<std::string> write(const std::string& json) override {
    written.push_back(json);
    return failure;
  }
};

class RecordingEditor final : public EditorLauncher {
 public:
  std::vector<std::pair<std::string, int>> opened;
  void open(const std::string& path, int line) override { opened.emplace_back(path, line); }
};

// Records every request and performs none, so a test or a demo never opens
// a window or a browser, nor changes the clipboard.
class RecordingDesktop final : public Desktop {
 public:
  std::vector<std::string> revealed;
  std::vector<std::string> opened;
  std::vector<std::string> copied;
  void reveal(const std::string& path) override { revealed.push_back(path); }
  void openURL(const std::string& url) override { opened.push_back(url); }
  void copyText(const std::string& text) override { copied.push_back(text); }
  // Folders a terminal was asked for; `terminal`, when set, answers (a test
  // hands in the real launcher with an environment of its own).
  std::vector<std::string> terminals;
  std::function<std::optional<std::string>(const std::string& folder)> terminal;
  std::optional<std::string> openTerminal(const std::string& folder) override {
    terminals.push_back(folder);
    return terminal ? terminal(folder) : std::nullopt;
  }
};

// Records every registration; `setGrabs` changes what the desktop allows
// and announces it, as a portal answering later does.
class RecordingHotKey final : public GlobalHotKey {
 public:
  std::vector<HotKeyChoice> registered;
  bool grabs = true;
  std::string hint = "Use your desktop's keyboard settings to run: lanternwick open";
  bool canGrab() const override { return grabs; }
  std::string unavailableHint() const override { return hint; }
  void setChoice(HotKeyChoice choice) override { registered.push_back(choice); }
  void onAvailabilityChanged(std::function<void()> handler) override { handler_ = std::move(handler); }
  void setGrabs(bool value) {
    grabs = value;
    if (handler_) handler_();
  }

 private:
  std::function<void()> handler_;
};

class FakeAutostart final : public Autostart {
 public:
  bool enabled = false;
  std::optional<std::string> failure;
  bool isEnabled() const override { return enabled; }
  std::optional<std::string> setEnabled(bool value) override {
    if (failure) return failure;
    enabled = value;
    return std::nullopt;
  }
};

}  // namespace lanternwick
