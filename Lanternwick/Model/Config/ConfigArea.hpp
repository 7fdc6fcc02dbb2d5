#pragma once

// The configuration side of the model: the rule pack in use, the check and
// its report, the history, fixes, MCP results, rule-pack updates and the
// file-system watcher.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/Config/LineDiff.hpp"
#include "LanternwickKit/Config/MCPChecker.hpp"
#include "RuleEngine/Document/JSONDecoding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <QFuture>
#include <QPromise>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class ConfigArea final : public AreaOf<ConfigArea> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field {
    pack,
    packError,
    bundledPack,
    report,
    isChecking,
    historyVersions,
    mcpResults,
    checkingMCP,
    allSuggestions,
    rulePackStatus,
    toolUpdates,
    knownToolVersions,
    dismissedUpdates,
    fixableFindings,
    recentFixes,
    recentShares
  };
  Q_ENUM(Field)

  // What the root lends; each does nothing until given.
  struct Hooks {
    // What the root does right after a report is stored.
    std::function<void(const DoctorReport&)> reportStored = [](const DoctorReport&) {
    };
    // Whether tool updates are announced (the settings' notifyConfigIssues).
    std::function<bool()> announcesConfigIssues = [] {
      return false;
    };
  };

  ConfigArea(ModelContext& context, Hooks hooks, QObject* parent = nullptr);
  ~ConfigArea() override;

  // The home folder, time and the services the area was given.
  const ModelContext& context() const { return context_; }

  const std::optional<RulePack>& pack() const { return pack_; }
  // A new pack gets a new checker at the next check.
  void setPack(std::optional<RulePack> value) {
    checker_.reset();
    assignAlways(pack_, std::move(value), Field::pack);
  }
  const std::optional<std::string>& packError() const { return packError_; }
  void setPackError(std::optional<std::string> value) { assign(packError_, std::move(value), Field::packError); }
  const std::optional<RulePack>& bundledPack() const { return bundledPack_; }
  void setBundledPack(std::optional<RulePack> value) {
    assignAlways(bundledPack_, std::move(value), Field::bundledPack);
  }
  const std::optional<DoctorReport>& report() const { return report_; }
  void setReport(std::optional<DoctorReport> value) { assignAlways(report_, std::move(value), Field::report); }
  bool isChecking() const { return isChecking_; }
  void setIsChecking(bool value) { assign(isChecking_, value, Field::isChecking); }

  ConfigHistory& configHistory() const { return *configHistory_; }
  const std::shared_ptr<ConfigHistory>& sharedHistory() const { return configHistory_; }
  const std::vector<ConfigHistory::Version>& historyVersions() const { return historyVersions_; }
  void setHistoryVersions(std::vector<ConfigHistory::Version> value) {
    assign(historyVersions_, std::move(value), Field::historyVersions);
  }
  // The versions' paths that name no file now, as last looked at off the GUI
  // thread; announced as a change of the versions, which it qualifies.
  const std::set<std::string>& historyMissingPaths() const { return historyMissingPaths_; }
  void setHistoryMissingPaths(std::set<std::string> value) {
    assign(historyMissingPaths_, std::move(value), Field::historyVersions);
  }
  // Takes the history's versions as they are now, then looks on the utility
  // pool for which of their files are missing.
  void reloadHistory();

  // A saved version's diff against the version before it, worked out on the
  // utility pool at most `diffsAtOnce` at a time (a History tab opens with
  // hundreds of rows, and a check must not wait behind them); the others
  // wait here in the order asked. Cancelling the future drops a request that
  // still waits; one that runs finishes on its own threads without anyone
  // waiting for it, and its result goes nowhere.
  QFuture<std::vector<LineDiff::Entry>> loadDiff(const ConfigHistory::Version& version);
  // What works a diff out, off the GUI thread: `loadHistoryDiff` unless a
  // test hands in a gated one.
  using DiffLoader =
      std::function<std::vector<LineDiff::Entry>(const ConfigHistory& history, const ConfigHistory::Version& version)>;
  void setDiffLoader(DiffLoader loader) { diffLoader_ = std::move(loader); }
  static constexpr int diffsAtOnce = 2;
  const std::map<std::string, MCPCheckResult>& mcpResults() const { return mcpResults_; }
  void setMcpResults(std::map<std::string, MCPCheckResult> value) {
    assign(mcpResults_, std::move(value), Field::mcpResults);
  }
  const std::set<std::string>& checkingMCP() const { return checkingMCP_; }
  void setCheckingMCP(std::set<std::string> value) { assign(checkingMCP_, std::move(value), Field::checkingMCP); }
  const std::vector<FolderSuggestion>& allSuggestions() const { return allSuggestions_; }
  void setAllSuggestions(std::vector<FolderSuggestion> value) {
    assign(allSuggestions_, std::move(value), Field::allSuggestions);
  }
  const std::string& rulePackStatus() const { return rulePackStatus_; }
  void setRulePackStatus(std::string value) { assign(rulePackStatus_, std::move(value), Field::rulePackStatus); }
  const std::shared_ptr<RulePackUpdateService>& packUpdater() const { return packUpdater_; }
  void setPackUpdater(std::shared_ptr<RulePackUpdateService> value) { keep(packUpdater_, std::move(value)); }
  FileWatchService* watcher() const { return watcher_.get(); }
  const std::shared_ptr<ScheduledCall>& recheckTask() const { return recheckTask_; }
  void setRecheckTask(std::shared_ptr<ScheduledCall> value) { keep(recheckTask_, std::move(value)); }
  const std::vector<ToolUpdate>& toolUpdates() const { return toolUpdates_; }
  void setToolUpdates(std::vector<ToolUpdate> value) { assign(toolUpdates_, std::move(value), Field::toolUpdates); }
  const TextMap<std::string>& knownToolVersions() const { return knownToolVersions_; }
  void setKnownToolVersions(TextMap<std::string> value) {
    assign(knownToolVersions_, std::move(value), Field::knownToolVersions);
  }
  const std::vector<std::string>& dismissedUpdates() const { return dismissedUpdates_; }
  void setDismissedUpdates(std::vector<std::string> value) {
    assign(dismissedUpdates_, std::move(value), Field::dismissedUpdates);
  }
  const std::set<std::string>& fixableFindings() const { return fixableFindings_; }
  void setFixableFindings(std::set<std::string> value) {
    assign(fixableFindings_, std::move(value), Field::fixableFindings);
  }
  const std::vector<ConfigFixer::Applied>& recentFixes() const { return recentFixes_; }
  void setRecentFixes(std::vector<ConfigFixer::Applied> value) {
    assignAlways(recentFixes_, std::move(value), Field::recentFixes);
  }
  const std::map<std::string, std::vector<ConfigFixer::Applied>>& recentShares() const { return recentShares_; }
  void setRecentShares(std::map<std::string, std::vector<ConfigFixer::Applied>> value) {
    assignAlways(recentShares_, std::move(value), Field::recentShares);
  }

  // Checks every configuration file of the home folder and these folders.
  // Without a pack, or while a check reads and evaluates (until its report
  // is stored), the request is dropped. After the report: `reportStored`
  // (the root's widget snapshot and notifications), new history versions,
  // the fixable findings and the tool updates, in that order. The future
  // finishes after the last of them, or at once when dropped.
  //
  // A check can start while an older one's later steps still wait; when a
  // newer report is stored, the older sequence skips its fixable-findings and
  // tool-update steps, so neither lands on top of the newer report's. The
  // history versions are kept within `historySizeLimit` bytes.
  QFuture<void> runCheck(const std::vector<std::string>& watchedFolders,
                         std::int64_t historySizeLimit = ConfigHistory::defaultSizeLimit);

  // The steps after a check, each with its report.
  QFuture<void> saveHistoryVersions(const DoctorReport& report, std::int64_t historySizeLimit);
  QFuture<void> updateFixableFindings(const DoctorReport& report, std::uint64_t generation);
  void checkToolUpdates(const DoctorReport& report);

  // The display name of a tool id: the pack's name, "All tools" for "any",
  // else the id itself.
  std::string toolName(std::string_view id) const;
  // "A", "A and B", "A, B, and C".
  std::string toolNames(const std::vector<std::string>& ids) const;
  // Updates of the last 14 days the user hasn't dismissed, in stored order.
  std::vector<ToolUpdate> recentToolUpdates() const;
  void dismissToolUpdate(const ToolUpdate& update);
  // A fixer over the current pack; none without one.
  std::optional<ConfigFixer> fixer() const;

  static constexpr std::string_view historyToolVersionsKey = "Lanternwick.historyToolVersions";
  static constexpr std::string_view dismissedUpdatesKey = "Lanternwick.dismissedUpdates";

  // Stops the watcher and starts a new one over these paths.
  void startWatching(std::vector<std::string> paths, ServiceFactory::WatchFilter filter,
                     ServiceFactory::WatchHandler handler);
  void stopWatching();

 signals:
  void changed(lanternwick::ConfigArea::Field field);

 private:
  ModelContext& context_;
  Hooks hooks_;
  std::optional<RulePack> pack_;
  std::optional<std::string> packError_;
  std::optional<RulePack> bundledPack_;
  std::optional<DoctorReport> report_;
  bool isChecking_ = false;
  std::shared_ptr<ConfigHistory> configHistory_;
  std::vector<ConfigHistory::Version> historyVersions_;
  std::set<std::string> historyMissingPaths_;
  std::uint64_t missingPathsAsked_ = 0;  // the newest look, so an older one's answer is dropped
  std::map<std::string, MCPCheckResult> mcpResults_;
  std::set<std::string> checkingMCP_;
  std::vector<FolderSuggestion> allSuggestions_;
  std::string rulePackStatus_;
  std::shared_ptr<RulePackUpdateService> packUpdater_;
  std::unique_ptr<FileWatchService> watcher_;
  std::shared_ptr<ScheduledCall> recheckTask_;
  std::vector<ToolUpdate> toolUpdates_;
  TextMap<std::string> knownToolVersions_;
  std::vector<std::string> dismissedUpdates_;
  std::set<std::string> fixableFindings_;
  std::vector<ConfigFixer::Applied> recentFixes_;
  std::map<std::string, std::vector<ConfigFixer::Applied>> recentShares_;

  struct WaitingDiff {
    ConfigHistory::Version version;
    std::shared_ptr<QPromise<std::vector<LineDiff::Entry>>> promise;
  };
  void startWaitingDiffs();
  DiffLoader diffLoader_;
  std::deque<WaitingDiff> waitingDiffs_;
  int runningDiffs_ = 0;

  std::shared_ptr<ConfigCheckService> checker_;  // for `pack_`; it keeps folder listings between checks
  std::uint64_t reportGeneration_ = 0;           // raised with every stored report
};

}  // namespace lanternwick
