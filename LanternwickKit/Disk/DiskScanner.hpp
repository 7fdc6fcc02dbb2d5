#pragma once
// The disk scan: finds what agent work leaves on the disk (worktrees, build
// output of projects left alone, old transcripts and logs, package caches with
// the old copies of tool environments inside them, simulator runtimes),
// measures it and returns one sorted `DiskReport`, every item that touches a
// protected path blocked.
//
// A value made for each scan. The slow per-item work of three phases fans out
// `Options::concurrency` wide (`mapConcurrently`); what those threads share (the
// size cache, the system facts, the process table) guards itself. Nothing
// fails: whatever cannot be read or run gives fewer items.
#include "LanternwickKit/Config/ConfigDiscovery.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Disk/SizeCache.hpp"
#include "LanternwickKit/System/AppSettings.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/ProcessTable.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Clock.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

class DiskScanner {
 public:
  // One agent worktree folder a tool's leftover pattern reached.
  struct WorktreeCandidate {
    std::string path;
    std::string toolID;
    bool operator==(const WorktreeCandidate&) const = default;
  };

  struct Options {
    std::string home;
    AppSettings settings;  // read: watchedFolders and the three age limits
    GitService::Options git;
    bool measuresWithCommands = true;
    // Read once when the scanner is made: the reference time of every age test.
    std::shared_ptr<const Clock> clock = systemClock();
    int concurrency = 6;               // the most child tasks one fan-out runs at once
    double sizeCommandTimeLimit = 20;  // seconds
    double listingTimeLimit = 30;      // seconds
  };

  // `pack`, `sizes`, `table` and `facts` must outlive the scanner; without
  // `facts` the scanner makes its own for the home folder.
  DiskScanner(const RulePack& pack, SizeCache& sizes, const ProcessTable& table, Options options,
              SystemFacts* facts = nullptr);

  const RulePack& pack() const { return *pack_; }
  const std::string& home() const { return options_.home; }
  const Options& options() const { return options_; }
  const AppSettings& settings() const { return options_.settings; }
  Date now() const { return now_; }
  const GitService& git() const { return git_; }

  // Runs the six phases, calling `progress` with each phase's text as it
  // starts ("Finding projects", "Checking worktrees", "Measuring node_modules
  // and build output", "Looking for old transcripts", "Measuring caches",
  // "Checking simulators"), from the calling thread.
  DiskReport scan(const std::function<void(const std::string&)>& progress = {}) const;

  // The order of the report: by category, selected before not, larger first.
  static bool itemPrecedes(const DiskItem& a, const DiskItem& b);

  // True when a working folder equals the folder or lies inside it.
  static bool isInUse(const std::string& folder, const std::set<std::string>& workingFolders);
  // The same, for the folder as written and for its real path: the process
  // table gives working folders resolved.
  static bool isInUseResolving(const std::string& folder, const std::set<std::string>& workingFolders);
  // Of the entry itself (a link's own): none when unreadable.
  static std::optional<Date> modificationDate(const std::string& path);
  static bool isSymbolicLink(const std::string& path);

  // Worktrees.
  std::vector<WorktreeCandidate> worktreeCandidates(const std::vector<std::string>& projectRoots) const;
  DiskItem worktreeItem(const WorktreeCandidate& candidate, const std::set<std::string>& workingFolders) const;
  static std::optional<std::string> repoNameFromPath(const std::string& path);

  // Build output of one project root.
  std::optional<DiskItem> buildOutputItem(const std::string& root, const std::set<std::string>& workingFolders) const;

  // Old transcripts and logs.
  std::vector<DiskItem> transcriptItems() const;
  std::string transcriptFolderLabel(const std::string& folder, const PathSpec& entry) const;

  // Package caches and their environments.
  std::optional<DiskItem> packageCacheItem(const PackageCacheSpec& cache) const;
  std::optional<DiskItem> environmentItem(const PackageCacheSpec& cache,
                                          const std::vector<std::vector<std::string>>& commandLines) const;
  std::optional<int64_t> measureWithCommand(const std::vector<std::string>& sizeCommand,
                                            const std::optional<std::string>& sizePattern) const;

  // Simulators.
  std::vector<DiskItem> simulatorItems() const;
  std::optional<std::string> runListing(const std::vector<std::string>& arguments) const;

  const FolderGlob& folderGlob() const { return folderGlob_; }
  const SystemFacts& facts() const { return *facts_; }

 private:
  std::optional<std::string> cacheFolder(const PackageCacheSpec& cache) const;
  // The walkers of one measurement inside a fan-out: `concurrency` items are
  // measured at once, and share about the walkers one measurement alone gets.
  unsigned walkersPerItem() const;

  const RulePack* pack_;
  const Options options_;
  const Date now_;
  const GitService git_;
  SizeCache* sizes_;
  const ProcessTable* table_;
  std::shared_ptr<SystemFacts> ownedFacts_;
  SystemFacts* facts_;
  ConfigDiscovery discovery_;
  FolderGlob folderGlob_;
};

}  // namespace lanternwick
