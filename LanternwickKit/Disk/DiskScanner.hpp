#pragma once
// The disk scan: finds what agent work leaves on the disk (worktrees, the
// agents' and every other one the worktrees screen lists, build output of
// projects left alone, old transcripts and logs, package caches with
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
#include "RuleEngine/Text/Regex.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

class DiskScanner {
 public:
  // One worktree folder: one a tool's leftover pattern reached, or one only
  // git's list of a repository names.
  struct WorktreeCandidate {
    static constexpr std::string_view gitToolID = "git";

    std::string path;
    std::string toolID;  // the tool whose worktree folder holds it, or "git"
    bool operator==(const WorktreeCandidate&) const = default;
  };

  // The worktrees the disk scan and the worktrees screen both list, so that
  // one never offers to clean up what the other doesn't show.
  struct WorktreeListing {
    std::vector<WorktreeCandidate> worktrees;
    // The records git keeps of worktrees that can be pruned, each with the
    // repository that keeps it.
    std::vector<std::pair<std::string, GitService::ListedWorktree>> prunable;

    bool operator==(const WorktreeListing&) const = default;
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
    // How long a folder's size measured by an earlier scan stands in for
    // measuring it again while its signature holds; zero measures every
    // folder afresh. A scan the user asks for takes zero, so it always shows
    // what is on the disk now.
    std::chrono::seconds sizesKeptFor{0};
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

  // Worktrees: the agents' ones the tools' leftover patterns reach.
  std::vector<WorktreeCandidate> worktreeCandidates(const std::vector<std::string>& projectRoots) const;
  // The agents' worktrees, then every other linked worktree git lists in the
  // repositories that hold the project roots and those worktrees; each folder
  // once, however it was reached (a worktree found through a symbolic link
  // and listed by git under its real path is the agent's, once).
  static WorktreeListing listWorktrees(const GitService& git, const std::vector<std::string>& projectRoots,
                                       const std::vector<WorktreeCandidate>& agentCandidates);
  DiskItem worktreeItem(const WorktreeCandidate& candidate, const std::set<std::string>& workingFolders) const;
  static std::optional<std::string> repoNameFromPath(const std::string& path);
  // The repository a worktree's ".git" file names, when that repository is
  // there though it had no record of the worktree to give the worktree's state.
  static std::optional<std::string> repositoryStillNamedBy(const std::string& worktree);

  // Build output of one project root.
  std::optional<DiskItem> buildOutputItem(const std::string& root, const std::set<std::string>& workingFolders) const;

  // Old transcripts and logs. A folder of transcripts is named after the
  // project its sessions record (the rule pack's `cwdPattern`), else after
  // the folder.
  std::vector<DiskItem> transcriptItems() const;
  std::string transcriptFolderLabel(const std::string& folder, const PathSpec& entry) const;
  // The absolute working folder the sessions record, of the first
  // `transcriptsReadForName` of them, each read only at its start; nothing
  // when none records one or two record different ones.
  static std::optional<std::string> recordedProject(const std::vector<std::string>& newestFirst,
                                                    const Regex& cwdPattern);
  static constexpr std::size_t transcriptsReadForName = 8;
  static constexpr std::size_t transcriptBytesReadForName = 64 * 1024;
  // "home folder", or the project's path as the Disk screen writes paths.
  std::string projectLabel(const std::string& project) const;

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
  // The stored sizes this scan may take instead of measuring.
  SizeCache::Reuse sizeReuse() const;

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
