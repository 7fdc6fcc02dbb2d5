/*
 * Builds a disk cleanup report: worktrees, stale build output, old transcripts, package caches and
 * simulator data, each with a size, notes and a way to remove it. scan drives it, taking project
 * roots and running processes' working folders once, then passing them to one item maker per kind.
 * Makers return nothing when an item isn't worth offering, and nothing here deletes a file. Order
 * matters: worktrees come first so projects inside them are skipped, old environments are
 * subtracted from their cache before sorting, and protected paths are blocked last. Sizes mostly
 * go through the shared SizeCache, saved once measuring ends.
 */
#include "LanternwickKit/Disk/DiskScanner.hpp"

#include "LanternwickKit/Config/RecordedWorkingFolder.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Disk/CachedEnvironments.hpp"
#include "LanternwickKit/Disk/DirectorySize.hpp"
#include "LanternwickKit/Disk/ProgramLookup.hpp"
#include "LanternwickKit/Disk/Protection.hpp"
#include "LanternwickKit/Disk/RunningPrograms.hpp"
#include "LanternwickKit/Disk/Simulators.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Regex.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace lanternwick {
namespace {

// An item has to be larger than this, not equal to it, to be offered. Build output, package caches
// and old environments are held to it; worktrees and transcripts are listed at any size.
constexpr int64_t minimumBytes = 1'000'000;
constexpr double secondsPerDay = 86400;
constexpr const char* worktreeInUseSentence = "In use: a running process is working in this folder.";
constexpr const char* projectInUseSentence = "In use: a running process is working in this project.";

// The false asks for the path's own entry, so a symbolic link reports itself and not its target.
// isSymbolicLink depends on that.
std::optional<struct stat> ownAttributes(const std::string& path) {
  auto info = statAt(AT_FDCWD, path, false);
  if (!info) return std::nullopt;
  return *info;
}

// The present results of `operation` over the inputs, in the inputs' order,
// `width` at once; none at a width of 0 or less.
template <class Input, class Operation>
auto mapPresent(const std::vector<Input>& inputs, int width, const Operation& operation)
    -> std::vector<typename std::invoke_result_t<const Operation&, const Input&>::value_type> {
  std::vector<typename std::invoke_result_t<const Operation&, const Input&>::value_type> present;
  if (width <= 0) return present;
  for (auto& result : mapConcurrently(inputs, static_cast<std::size_t>(width), operation)) {
    // Empty results are dropped here, so an index into the returned list need not match the index
    // of its input.
    if (result) present.push_back(std::move(*result));
  }
  return present;
}

// A path that can't be read counts as no folder, so callers need no separate check for a missing
// one.
bool isFolder(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && S_ISDIR(info->st_mode);
}

// The separator is added only once the text has content: "dist" and "node_modules" with ", " give
// "dist, node_modules", and an empty first part leaves no separator in front.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// Fractions are kept, so 129,600 seconds is 1.5 days. A date later than now gives a negative age,
// which passes no age limit above zero.
double ageInDays(Date now, Date then) { return std::chrono::duration<double>(now - then).count() / secondsPerDay; }

// Whole days, cut toward zero.
std::string wholeDays(double days) { return std::to_string(static_cast<int64_t>(std::trunc(days))); }

// Folder names in listing order (sorted, so scans agree with each other).
std::vector<std::string> folderEntries(const std::string& folder) {
  // Uses the forms that report errors instead of throwing. A missing folder gives an empty list,
  // which buildOutputItem relies on for projects without "apps" or "packages", and an error midway
  // keeps the names read so far.
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A category text that names no known category falls back to packageCaches, so a cache from a rule
// pack is still shown.
DiskCategory categoryOf(const PackageCacheSpec& cache) {
  if (!cache.category) return DiskCategory::packageCaches;
  return enumFromText<DiskCategory>(*cache.category).value_or(DiskCategory::packageCaches);
}

// The glob's parts before the first one holding a wildcard.
std::string leadingParts(const std::string& glob) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= glob.size()) {
    const std::size_t slash = glob.find('/', start);
    const std::string part = glob.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      if (part.find_first_of("*?[{") != std::string::npos) break;
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return joined(parts, "/");
}

}  // namespace

// The pack, size cache, process table and any given facts are held by pointer, so they must
// outlive the scanner; facts are created here only when none are passed. Several initializers read
// options_, ownedFacts_ or discovery_, so those members must be declared before the ones that use
// them. now_ is read once, which means a second scan on the same scanner measures ages from the
// same moment.
DiskScanner::DiskScanner(const RulePack& pack, SizeCache& sizes, const ProcessTable& table, Options options,
                         SystemFacts* facts)
    : pack_(&pack),
      options_(std::move(options)),
      now_(options_.clock->now()),
      git_(options_.git),
      sizes_(&sizes),
      table_(&table),
      ownedFacts_(facts ? nullptr : std::make_shared<SystemFacts>(options_.home)),
      facts_(facts ? facts : ownedFacts_.get()),
      discovery_(pack, {.home = withoutTrailingSlash(options_.home), .projectSearchDepth = 3, .globDepth = 6}),
      folderGlob_({.home = discovery_.home(), .globDepth = discovery_.options().globDepth}) {}

// MARK: helpers

bool DiskScanner::isInUse(const std::string& folder, const std::set<std::string>& workingFolders) {
  // In a sorted set, the paths that begin with the folder's text stand together, starting at
  // lower_bound. The loop can't stop at the first one: for /a/app, the sibling /a/app-2 sorts
  // before /a/app/src, because "-" comes before "/", and only the latter is inside.
  for (auto it = workingFolders.lower_bound(folder); it != workingFolders.end() && it->starts_with(folder); ++it) {
    if (isSameOrInside(*it, folder)) return true;
  }
  return false;
}

// A process may be listed under the real path of a folder that was reached through a link. The
// path is resolved only if the plain check finds nothing, and searched again only if it differs.
bool DiskScanner::isInUseResolving(const std::string& folder, const std::set<std::string>& workingFolders) {
  if (isInUse(folder, workingFolders)) return true;
  const auto real = realPath(folder);
  return real && *real != folder && isInUse(*real, workingFolders);
}

// For a symbolic link this is the date of the link itself. Seconds and nanoseconds are added
// before the cast, so the fraction survives as far as Date can hold it.
std::optional<Date> DiskScanner::modificationDate(const std::string& path) {
  auto info = ownAttributes(path);
  if (!info) return std::nullopt;
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(info->st_mtim.tv_sec) +
                                                         std::chrono::nanoseconds(info->st_mtim.tv_nsec)));
}

// An unreadable path is reported as no link.
bool DiskScanner::isSymbolicLink(const std::string& path) {
  auto info = ownAttributes(path);
  return info && S_ISLNK(info->st_mode);
}

// Orders by category in enum order, then ticked items first, then larger ones first. Items equal
// in all three compare as equal, and the stable sort in scan leaves them in the order they were
// gathered.
bool DiskScanner::itemPrecedes(const DiskItem& a, const DiskItem& b) {
  if (a.category != b.category) return static_cast<int>(a.category) < static_cast<int>(b.category);
  if (a.selectedByDefault != b.selectedByDefault) return a.selectedByDefault;
  return a.bytes > b.bytes;
}

// MARK: scan

DiskReport DiskScanner::scan(const std::function<void(const std::string&)>& progress) const {
  // The duration is taken from this moment, not from now_, which was fixed when the scanner was
  // constructed.
  const auto started = std::chrono::system_clock::now();
  // Callers may pass an empty function, and calling one would throw.
  auto report = [&progress](const char* text) {
    if (progress) progress(text);
  };

  report("Finding projects");
  const std::vector<std::string> roots = discovery_.projectRoots(options_.settings.watchedFolders);
  // One snapshot serves both worktrees and build output, so the two agree on which folders are in
  // use.
  const std::set<std::string> workingFolders = table_->workingFolders();

  report("Checking worktrees");
  const std::vector<WorktreeCandidate> candidates = listWorktrees(git_, roots, worktreeCandidates(roots)).worktrees;
  // worktreeItem always yields an item; the optional is there only because mapPresent expects one.
  std::vector<DiskItem> worktreeItems =
      mapPresent(candidates, options_.concurrency, [&](const WorktreeCandidate& candidate) {
        return std::optional<DiskItem>(worktreeItem(candidate, workingFolders));
      });
  // Each kind of removal stores the worktree's path in its own place, so it is read back by kind.
  // For a plain Trash removal, worktreeItem put the worktree itself first. A new kind used there
  // needs a branch here, or projects in such worktrees would be offered a second time.
  std::vector<std::string> worktreePaths;
  for (const DiskItem& item : worktreeItems) {
    if (const auto* trash = std::get_if<Removal::Trash>(&item.removal.kind); trash && !trash->paths.empty()) {
      worktreePaths.push_back(trash->paths.front());
    } else if (const auto* byGit = std::get_if<Removal::GitWorktree>(&item.removal.kind)) {
      worktreePaths.push_back(byGit->path);
    } else if (const auto* trashWorktree = std::get_if<Removal::TrashWorktree>(&item.removal.kind)) {
      worktreePaths.push_back(trashWorktree->path);
    }
  }

  report("Measuring node_modules and build output");
  // A worktree's size already covers the node_modules and build folders inside it. Listing a
  // project in it as well would count those bytes twice and offer overlapping removals.
  std::vector<std::string> remainingRoots;
  for (const std::string& root : roots) {
    // By folder membership: /home/me/app-2 is no part of the worktree /home/me/app.
    const bool inWorktree = std::any_of(worktreePaths.begin(), worktreePaths.end(),
                                        [&](const std::string& path) { return isSameOrInside(root, path); });
    if (!inWorktree) remainingRoots.push_back(root);
  }
  std::vector<DiskItem> buildItems = mapPresent(remainingRoots, options_.concurrency, [&](const std::string& root) {
    return buildOutputItem(root, workingFolders);
  });

  report("Looking for old transcripts");
  std::vector<DiskItem> transcripts = transcriptItems();

  report("Measuring caches");
  const std::vector<PackageCacheSpec> caches = pack_->defaults.packageCaches.value_or(std::vector<PackageCacheSpec>{});
  const std::vector<std::vector<std::string>> commandLines = table_->commandLines();
  // The task reads caches and commandLines by reference, so both have to stay alive and unchanged
  // until get() returns. It is started before the cache sizes so that the two kinds of measuring
  // can overlap.
  StartedTask<std::vector<DiskItem>> environmentsTask = startTask([&] {
    return mapPresent(caches, options_.concurrency,
                      [&](const PackageCacheSpec& cache) { return environmentItem(cache, commandLines); });
  });
  std::vector<DiskItem> cacheItems =
      mapPresent(caches, options_.concurrency, [&](const PackageCacheSpec& cache) { return packageCacheItem(cache); });
  std::vector<DiskItem> environmentItems = environmentsTask.get();
  for (const DiskItem& environments : environmentItems) {
    for (DiskItem& cacheItem : cacheItems) {
      // Environment ids are the cache's id plus ":environments". The added colon keeps "cache:ab"
      // from claiming "cache:abc:environments".
      if (environments.id.starts_with(cacheItem.id + ":")) {
        // The old environments lie in the cache's folder and have their own item, so a 5 GB cache
        // with 2 GB of them shows 3 GB. The two figures can come from different measurements, as a
        // cache may be sized by a command, hence the floor at zero.
        cacheItem.bytes = std::max<int64_t>(0, cacheItem.bytes - environments.bytes);
        break;
      }
    }
  }
  cacheItems.insert(cacheItems.end(), environmentItems.begin(), environmentItems.end());

  report("Checking simulators");
  std::vector<DiskItem> simulators = simulatorItems();
  cacheItems.insert(cacheItems.end(), simulators.begin(), simulators.end());

  // Comes after the simulators, the last step that looks up sizes, so everything this scan
  // measured is there to be saved.
  sizes_->save();

  const Protection protection(pack_->defaults.neverTouch, options_.home);
  std::vector<DiskItem> items = std::move(worktreeItems);
  for (std::vector<DiskItem>* part : {&buildItems, &transcripts, &cacheItems}) {
    items.insert(items.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
  }
  std::stable_sort(items.begin(), items.end(), itemPrecedes);
  // Not sorted again: a newly blocked item keeps its place.
  for (DiskItem& item : items) {
    // A reason already set, such as a folder in use, says more about the item and is kept.
    if (item.blockedReason) continue;
    // One protected path blocks the whole item, even if its other paths could go, because an item
    // is offered as a unit.
    for (const std::string& path : item.removal.paths()) {
      if (auto reason = protection.reason(path)) {
        item.blockedReason = std::move(reason);
        item.selectedByDefault = false;
        break;
      }
    }
  }

  DiskReport result;
  result.items = std::move(items);
  result.finishedAt = std::chrono::system_clock::now();
  result.duration = std::chrono::duration<double>(std::chrono::system_clock::now() - started).count();
  return result;
}

// MARK: worktrees

std::vector<DiskScanner::WorktreeCandidate> DiskScanner::worktreeCandidates(
    const std::vector<std::string>& projectRoots) const {
  // Duplicates are caught here by exact path text; listWorktrees later catches the same folder
  // under different spellings. The first tool in pack order to match a folder is the one credited
  // with it.
  std::vector<WorktreeCandidate> candidates;
  std::set<std::string> kept;
  for (const ToolSpec& tool : pack_->tools) {
    for (const PathSpec& spec : tool.leftovers) {
      if (spec.kind != PathKind::worktrees) continue;
      // A project-scoped pattern is resolved once for each project root, so it finds nothing when
      // there are no projects. Other patterns are resolved a single time, without a root.
      std::vector<std::optional<std::string>> specRoots;
      if (spec.scope == PathScope::project) {
        specRoots.assign(projectRoots.begin(), projectRoots.end());
      } else {
        specRoots.push_back(std::nullopt);
      }
      for (const std::optional<std::string>& root : specRoots) {
        for (const std::string& match : folderGlob_.glob(discovery_.resolvePattern(spec.path, root))) {
          // The folder test runs first, so a matching file never enters the kept set.
          if (!isFolder(match) || !kept.insert(match).second) continue;
          candidates.push_back({match, tool.id});
        }
      }
    }
  }
  return candidates;
}

DiskScanner::WorktreeListing DiskScanner::listWorktrees(const GitService& git,
                                                        const std::vector<std::string>& projectRoots,
                                                        const std::vector<WorktreeCandidate>& agentCandidates) {
  WorktreeListing listing;
  // Holds canonical paths, so one worktree reached by two paths is listed once. Agent candidates
  // go in before git's own listing, which lets a worktree known to both keep its tool's id instead
  // of the git one.
  std::unordered_set<std::string> knownFolders;
  for (const WorktreeCandidate& candidate : agentCandidates) {
    if (knownFolders.insert(canonicalPath(candidate.path)).second) listing.worktrees.push_back(candidate);
  }

  // Being a sorted set, this makes repositories come up in the same order on each scan.
  std::set<std::string> repositoryPaths;
  for (const std::string& root : projectRoots) {
    if (auto repository = GitService::mainRepository(root)) repositoryPaths.insert(*repository);
  }
  // Candidates add their repositories too, so worktrees of a repository outside the watched
  // projects are still found. This has to run before the loop below appends git's entries to the
  // same list.
  for (const WorktreeCandidate& candidate : listing.worktrees) {
    if (auto repository = GitService::mainRepository(candidate.path)) repositoryPaths.insert(*repository);
  }
  std::unordered_set<std::string> canonicalRepositories;
  for (const std::string& repository : repositoryPaths) {
    // The same repository under two paths is asked for its worktrees only once.
    if (!canonicalRepositories.insert(canonicalPath(repository)).second) continue;
    for (GitService::ListedWorktree& listed : git.worktreeList(repository)) {
      // The main checkout is the repository itself, so it must not be offered as a removable
      // worktree.
      if (listed.isMain) continue;
      // Entries git calls prunable are returned apart, with their repository. scan takes only the
      // worktrees list, so these don't become items there.
      if (listed.prunableReason) {
        listing.prunable.emplace_back(repository, std::move(listed));
      } else if (knownFolders.insert(canonicalPath(listed.path)).second) {
        listing.worktrees.push_back({listed.path, std::string(WorktreeCandidate::gitToolID)});
      }
    }
  }
  return listing;
}

std::optional<std::string> DiskScanner::repoNameFromPath(const std::string& path) {
  // Takes the name in front of the last tool folder: /home/me/shop/.claude/worktrees/fix splits
  // into parts, the search finds ".claude" and returns "shop". Without such a folder, or with
  // nothing before it, there is no name.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) parts.push_back(std::move(part));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Counts down from the end so the innermost tool folder wins. The decrement happens inside the
  // test because the index is unsigned and could never go below zero.
  for (std::size_t index = parts.size(); index-- > 0;) {
    if (parts[index] == ".claude" || parts[index] == ".cursor") {
      if (index == 0) return std::nullopt;
      return parts[index - 1];
    }
  }
  return std::nullopt;
}

std::optional<std::string> DiskScanner::repositoryStillNamedBy(const std::string& worktree) {
  // Follows the worktree's own git link back to a repository and accepts it only if a .git folder
  // is still there; otherwise the link points at something that is gone.
  const std::optional<std::string> gitDir = GitService::resolveGitDir(worktree);
  if (!gitDir) return std::nullopt;
  std::optional<std::string> repository = repositoryOfWorktreeGitDir(*gitDir);
  if (!repository || !isFolder(*repository + "/.git")) return std::nullopt;
  return repository;
}

DiskItem DiskScanner::worktreeItem(const WorktreeCandidate& candidate,
                                   const std::set<std::string>& workingFolders) const {
  const std::string& path = candidate.path;
  const WorktreeStatus state = git_.status(path);
  const int64_t bytes = sizes_->size(path, sizeReuse(), walkersPerItem());
  const std::string folderName = lastPathComponent(path);
  // A folder git no longer lists (a worktree whose record was pruned, put
  // back from the Trash by another tool) still names its repository, which
  // may well be there.
  const std::optional<std::string> unlistedIn = state.repo ? std::nullopt : repositoryStillNamedBy(path);
  // Tries the best source first: the repository git reports, then the one the folder still names,
  // then a guess from the path. The last one is what keeps a name on worktrees whose repository
  // has vanished.
  const std::string repoName = state.repo   ? lastPathComponent(*state.repo)
                               : unlistedIn ? lastPathComponent(*unlistedIn)
                                            : repoNameFromPath(path).value_or("Unknown repo");
  // Without any date git can give, the worktree counts as older than any limit.
  const double age =
      state.lastActivity ? ageInDays(now_, *state.lastActivity) : std::numeric_limits<double>::infinity();
  const bool byAgent = candidate.toolID != WorktreeCandidate::gitToolID;
  const ToolSpec* tool = pack_->tool(candidate.toolID);
  // A tool id the pack doesn't know is shown as it is.
  const std::string toolName = !byAgent ? std::string("Git") : tool ? tool->name : candidate.toolID;

  std::vector<std::string> notes = {toolName + " worktree" +
                                    (state.branch ? " on " + *state.branch : std::string(", detached"))};
  // These are the cautious defaults; only the merged and the aged cases below raise the rating and
  // tick the item.
  DiskItem::Safety safety = DiskItem::Safety::review;
  bool selected = false;
  // Stays empty in the cases where the repository is usable, and is then chosen after the chain. A
  // value set inside the chain is final.
  std::optional<Removal> removal;
  bool decidesByIgnoredFiles = false;

  // The order of the cases is the rule. A missing repository settles the method of removal, then
  // anything that could be lost (uncommitted changes, commits on no branch) outranks merged or
  // old. A merged worktree with one changed file is therefore risky and unticked.
  if ((!state.repo || state.isBroken) && unlistedIn) {
    notes.push_back("git no longer lists it as a worktree of " + lastPathComponent(*unlistedIn) +
                    ", so git can't remove it. It goes to the Trash.");
    removal = Removal::trash({path});
  } else if (!state.repo || state.isBroken) {
    notes.push_back("Its repository is gone, so git can't remove it. It goes to the Trash.");
    removal = Removal::trash({path});
  } else if (state.changedFiles >= 1) {
    notes.push_back(std::to_string(state.changedFiles) + " uncommitted " +
                    (state.changedFiles == 1 ? "change" : "changes") +
                    ". It goes to the Trash so they can be recovered.");
    safety = DiskItem::Safety::risky;
  } else if (state.hasCommitsOnNoBranch()) {
    notes.push_back("Commits on no branch. After removal they're only recoverable from git's reflog.");
    safety = DiskItem::Safety::risky;
  } else if (state.isMerged) {
    // Merged worktrees are ticked at any age, since their commits exist elsewhere.
    notes.push_back("Clean and already merged.");
    safety = DiskItem::Safety::safe;
    selected = true;
    decidesByIgnoredFiles = true;
  } else if (age >= static_cast<double>(options_.settings.worktreeAgeDays)) {
    // An infinite age passes the limit but can't be converted to an integer, so it gets words
    // instead of a number. With a limit of 30, an age of 31.8 reads "31 days". This case and the
    // next read state.branch directly, so worktrees without one must be settled by the cases
    // above.
    notes.push_back("Clean and untouched for " +
                    (std::isfinite(age) ? wholeDays(age) : std::string("an unknown number of")) + " days. Its branch " +
                    *state.branch + " is kept.");
    safety = DiskItem::Safety::safe;
    selected = true;
    decidesByIgnoredFiles = true;
  } else {
    notes.push_back("Clean, with commits on " + *state.branch +
                    " that aren't merged yet. The branch is kept if you remove it.");
    decidesByIgnoredFiles = true;
  }

  if (!removal) {
    const std::string repo = state.repo.value_or("");
    // The Trash is the starting choice, and it stays for uncommitted changes and commits on no
    // branch, since those cases never set decidesByIgnoredFiles.
    removal = Removal::trashWorktree(path, repo);
    if (decidesByIgnoredFiles) {
      // git counts a worktree as clean even when it holds ignored files, and removing it with git
      // deletes those too. A failed listing is therefore not read as an empty one: the Trash
      // stays.
      const std::optional<std::vector<std::string>> ignored = git_.ignoredPaths(path);
      if (!ignored) {
        notes.push_back("git couldn't list its ignored files, so it goes to the Trash to be safe.");
      } else {
        const Protection protection(pack_->defaults.neverTouch, options_.home);
        std::vector<std::string> absolute;
        // git's entries are relative to the worktree, while the protection rules are given full
        // paths.
        for (const std::string& entry : *ignored) absolute.push_back(path + "/" + entry);
        const std::vector<std::string> secrets = protection.secretFiles(absolute);
        if (!secrets.empty()) {
          notes.push_back("Has " + Protection::fileListText(secrets) +
                          ", which removing it with git would delete for good. It goes to the Trash instead.");
        } else {
          // Reached only when the ignored files were listed and none is a secret. It is the single
          // place where the Trash is given up for git's permanent removal.
          removal = Removal::gitWorktree(path, repo);
        }
      }
    }
  }

  // A worktree in use is still listed, but blocked and unticked.
  const bool inUse = isInUseResolving(path, workingFolders);
  DiskItem item =
      DiskItem::make("worktree:" + path, DiskCategory::worktrees, repoName + " / " + folderName,
                     abbreviatePath(path, discovery_.home()), bytes, state.lastActivity, safety,
                     // A worktree someone made by hand is offered, never ticked for them.
                     selected && byAgent && !inUse, std::move(notes), std::move(*removal),
                     inUse ? std::optional<std::string>(worktreeInUseSentence) : std::nullopt, candidate.toolID);
  return item;
}

// MARK: build output

std::optional<DiskItem> DiskScanner::buildOutputItem(const std::string& root,
                                                     const std::set<std::string>& workingFolders) const {
  // A root for which git gives no activity date can't be called stale, so it gets no item.
  const std::optional<Date> lastActivity = git_.lastActivity(root);
  if (!lastActivity) return std::nullopt;
  const double age = ageInDays(now_, *lastActivity);
  // An age exactly at the limit counts as old enough.
  if (age < static_cast<double>(options_.settings.buildOutputAgeDays)) return std::nullopt;

  // Looks in the root and in the direct subfolders of "apps" and "packages", the usual layout of a
  // monorepo, and no deeper. Names starting with a dot are skipped.
  std::vector<std::string> searched = {root};
  for (const char* workspace : {"apps", "packages"}) {
    const std::string folder = root + "/" + workspace;
    for (const std::string& entry : folderEntries(folder)) {
      if (entry.starts_with('.')) continue;
      if (isFolder(folder + "/" + entry)) searched.push_back(folder + "/" + entry);
    }
  }
  std::vector<std::string> names = {"node_modules"};
  names.insert(names.end(), pack_->defaults.buildOutputFolders.begin(), pack_->defaults.buildOutputFolders.end());

  std::vector<std::string> candidates;
  for (const std::string& folder : searched) {
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      // A linked folder keeps its content elsewhere, so its size isn't space that removing the
      // link would free.
      if (isFolder(path) && !isSymbolicLink(path)) candidates.push_back(path);
    }
  }
  if (candidates.empty()) return std::nullopt;
  // One check-ignore and one ls-files for all of the project's folders.
  const std::optional<std::set<std::string>> ignored = git_.ignoredUntracked(candidates, root);
  // If git can't answer, nothing shows that these folders are ignored and untracked, so the
  // project is left out instead of guessing.
  if (!ignored) return std::nullopt;
  std::vector<std::string> found;
  for (const std::string& path : candidates) {
    // A folder called "build" may be tracked source. Only those git ignores and doesn't track go
    // on to be measured and removed.
    if (ignored->contains(path)) found.push_back(path);
  }
  int64_t total = 0;
  for (const std::string& path : found) total += sizes_->size(path, sizeReuse(), walkersPerItem());
  // Also ends the case where git approved none of the folders, as the total is then 0.
  if (total <= minimumBytes) return std::nullopt;

  // Each name is mentioned once, in sorted order, while the count covers all folders: two
  // node_modules and one dist read "dist, node_modules in 3 folders".
  std::set<std::string> distinct;
  for (const std::string& path : found) distinct.insert(lastPathComponent(path));
  const std::string note = joined(std::vector<std::string>(distinct.begin(), distinct.end()), ", ") + " in " +
                           (found.size() == 1 ? std::string("1 folder") : std::to_string(found.size()) + " folders") +
                           ". Untouched for " + wholeDays(age) + " days.";
  // Tests the whole project, because a process working anywhere in it may need its dependencies or
  // build output.
  const bool inUse = isInUseResolving(root, workingFolders);
  return DiskItem::make("build:" + root, DiskCategory::buildOutput, lastPathComponent(root),
                        abbreviatePath(root, discovery_.home()), total, lastActivity, DiskItem::Safety::safe, !inUse,
                        {note}, Removal::trash(found),
                        inUse ? std::optional<std::string>(projectInUseSentence) : std::nullopt, std::nullopt);
}

// MARK: transcripts

std::string DiskScanner::transcriptFolderLabel(const std::string& folder, const PathSpec& entry) const {
  const std::string name = lastPathComponent(folder);
  if (entry.kind == PathKind::transcripts) {
    // The home is encoded as the tool names the folder, in either of its forms.
    const std::string& home = discovery_.home();  // without a trailing "/"
    // With a home encoded as "-home-me", the folder "-home-me-shop" leaves "-shop", and trimming
    // the dashes gives "shop". A name that starts with neither form is kept whole apart from its
    // outer dashes.
    std::string rest = name;
    for (const std::string& encodedHome : {transcriptFolderName(home), asciiTranscriptFolderName(home)}) {
      if (!name.starts_with(encodedHome)) continue;
      rest = name.substr(encodedHome.size());
      break;
    }
    const std::size_t first = rest.find_first_not_of('-');
    // Nothing but dashes is left when the sessions ran in the home folder itself.
    if (first == std::string::npos) return "home folder";
    rest = rest.substr(first, rest.find_last_not_of('-') - first + 1);
    return rest;
  }
  // Sessions and logs aren't named after a project, so the folder's own name is only tidied:
  // "my_tool" becomes "my tool".
  if (name == "log") return "logs";
  std::string label = name;
  std::replace(label.begin(), label.end(), '_', ' ');
  return label;
}

std::optional<std::string> DiskScanner::recordedProject(const std::vector<std::string>& newestFirst,
                                                        const Regex& cwdPattern) {
  std::optional<std::string> project;
  // Caps the work per folder: only the newest few transcripts are opened, each up to a byte limit.
  // The caller must pass them newest first.
  const std::size_t read = std::min(newestFirst.size(), transcriptsReadForName);
  for (std::size_t index = 0; index < read; ++index) {
    std::optional<std::string> folder =
        recordedWorkingFolder(newestFirst[index], cwdPattern, transcriptBytesReadForName);
    // A file without a recorded folder, or with a relative one, has no say in the name but still
    // uses up one of the reads.
    if (!folder || !folder->starts_with('/')) continue;
    const std::string recorded = withoutTrailingSlash(*folder);
    // Sessions of several projects in one folder name none of them.
    if (project && *project != recorded) return std::nullopt;
    project = recorded;
  }
  return project;
}

std::string DiskScanner::projectLabel(const std::string& project) const {
  // Uses the same words as transcriptFolderLabel, so the home folder reads alike whichever way it
  // was found.
  if (project == discovery_.home()) return "home folder";
  // This path was read out of a transcript's content, so it is made fit for display before it
  // reaches the report.
  return displaySafeText(abbreviatePath(project, discovery_.home()));
}

std::vector<DiskItem> DiskScanner::transcriptItems() const {
  std::vector<DiskItem> items;
  // A limit of 30 days puts the cut-off 2,592,000 seconds before now_.
  const Date cutOff = now_ - std::chrono::seconds(options_.settings.transcriptAgeDays * 86400);
  for (const ToolSpec& tool : pack_->tools) {
    for (const PathSpec& entry : tool.leftovers) {
      if (entry.kind != PathKind::transcripts && entry.kind != PathKind::sessions && entry.kind != PathKind::logs) {
        continue;
      }
      if (!entry.sampleFiles) continue;
      std::optional<Regex> cwdPattern;
      if (entry.cwdPattern) {
        // A pattern that doesn't compile is ignored, and the label then comes from the folder's
        // name.
        if (auto compiled = Regex::compile(*entry.cwdPattern)) cwdPattern = std::move(*compiled);
      }
      for (const std::string& folder : folderGlob_.glob(discovery_.expandTilde(entry.path))) {
        if (!isFolder(folder)) continue;
        std::vector<std::string> taken;
        std::vector<std::pair<Date, std::string>> sessions;  // the taken files but companions, with their dates
        int64_t total = 0;
        int64_t files = 0;
        std::optional<Date> newest;
        for (const std::string& candidate : folderGlob_.glob(folder + "/" + *entry.sampleFiles)) {
          const std::optional<Date> date = modificationDate(candidate);
          // A file dated exactly at the cut-off is still too recent to take. Files that can't be
          // dated are left alone, and folders only come in as companions.
          if (!date || *date >= cutOff || isFolder(candidate)) continue;
          taken.push_back(candidate);
          sessions.emplace_back(*date, candidate);
          ++files;
          // Space on disk, as every other size: a transcript's length can
          // be far from what removing it frees.
          total += DirectorySize::size(candidate);
          if (!newest || *date > *newest) newest = date;
          if (entry.companionFolder.value_or(false)) {
            const std::string name = lastPathComponent(candidate);
            // A companion is the folder named like the transcript without its extension. For
            // "ab12.jsonl" the dot is at 4, so the last 10 - 4 = 6 characters are cut from the
            // path, leaving ".../ab12". A name without a dot, or with only a leading one, has no
            // companion, though the file itself is already counted.
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos || dot == 0) continue;
            const std::string companion = candidate.substr(0, candidate.size() - (name.size() - dot));
            if (companion != candidate && isFolder(companion)) {
              // The companion leaves together with its transcript and adds to the size, but not to
              // the number of sessions in the note.
              taken.push_back(companion);
              total += DirectorySize::size(companion);
            }
          }
        }
        if (taken.empty()) continue;
        const std::string unit = entry.kind == PathKind::logs ? std::string("log ") + (files == 1 ? "file" : "files")
                                                              : std::string(files == 1 ? "session" : "sessions");
        std::optional<std::string> project;
        if (cwdPattern) {
          // Pairs compare by date first, so this puts the newest first, with the path settling
          // equal dates.
          std::ranges::sort(sessions, std::greater());
          std::vector<std::string> newestFirst;
          for (const auto& [date, path] : sessions) newestFirst.push_back(path);
          project = recordedProject(newestFirst, *cwdPattern);
        }
        const std::string label = project ? projectLabel(*project) : transcriptFolderLabel(folder, entry);
        // One item per folder, but its removal lists only the files taken, so recent sessions in
        // the same folder stay. Transcripts are never ticked beforehand.
        items.push_back(DiskItem::make("transcripts:" + folder, DiskCategory::transcripts, tool.name + ": " + label,
                                       abbreviatePath(folder, discovery_.home()), total, newest,
                                       DiskItem::Safety::review, false,
                                       {std::to_string(files) + " " + unit + " older than " +
                                        std::to_string(options_.settings.transcriptAgeDays) + " days."},
                                       Removal::trash(std::move(taken)), std::nullopt, tool.id));
      }
    }
  }
  return items;
}

// MARK: caches

SizeCache::Reuse DiskScanner::sizeReuse() const { return {now_, options_.sizesKeptFor}; }

// Shares the walkers among the items measured at once, rounding up: if mostWalkers were 8 and
// concurrency 3, each item would get (8 + 2) / 3 = 3. Raising concurrency to at least 1 prevents a
// division by zero.
unsigned DiskScanner::walkersPerItem() const {
  const unsigned items = static_cast<unsigned>(std::max(options_.concurrency, 1));
  return (DirectorySize::mostWalkers + items - 1) / items;
}

std::optional<std::string> DiskScanner::cacheFolder(const PackageCacheSpec& cache) const {
  // The first listed path that is a folder wins, so their order in the pack is their priority.
  // Only a leading "~/" is expanded.
  for (const std::string& path : cache.paths) {
    const std::string expanded = path.starts_with("~/") ? discovery_.home() + "/" + path.substr(2) : path;
    if (isFolder(expanded)) return expanded;
  }
  return std::nullopt;
}

std::optional<int64_t> DiskScanner::measureWithCommand(const std::vector<std::string>& sizeCommand,
                                                       const std::optional<std::string>& sizePattern) const {
  // Every failure here, from a missing program to a timeout or output the pattern doesn't match,
  // gives no size. The cache is then left out of the report instead of being shown with a wrong
  // figure.
  if (sizeCommand.empty() || !sizePattern) return std::nullopt;
  const std::optional<std::string> program = packProgramPath(*facts_, sizeCommand.front());
  if (!program) return std::nullopt;
  auto result = ProcessRunner::run(*program, std::vector<std::string>(sizeCommand.begin() + 1, sizeCommand.end()),
                                   std::nullopt, std::nullopt, options_.sizeCommandTimeLimit);
  if (!result || result->status != 0 || result->timedOut) return std::nullopt;
  auto pattern = Regex::compile(*sizePattern);
  if (!pattern) return std::nullopt;
  const std::optional<RegexMatch> match = pattern->firstMatch(result->standardOutput);
  if (!match || match->groups.empty() || !match->groups.front()) return std::nullopt;
  // The group is a pair of offsets into the output, and only that slice is parsed as a byte count.
  const auto [begin, end] = *match->groups.front();
  return parseByteCount(std::string_view(result->standardOutput).substr(begin, end - begin));
}

std::optional<DiskItem> DiskScanner::packageCacheItem(const PackageCacheSpec& cache) const {
  const std::optional<std::string> folder = cacheFolder(cache);
  std::optional<int64_t> size;
  // A cache with its own size command is never measured by folder instead, even if the command
  // fails or such commands are switched off.
  if (cache.sizeCommand) {
    if (!options_.measuresWithCommands) return std::nullopt;
    size = measureWithCommand(*cache.sizeCommand, cache.sizePattern);
  } else if (folder) {
    size = sizes_->size(*folder, sizeReuse(), walkersPerItem());
  }
  if (!size || *size <= minimumBytes) return std::nullopt;

  std::optional<Removal> removal;
  std::optional<std::string> blockedReason;
  std::string removalLine;
  bool checkRunning = true;
  if (cache.trash.value_or(false)) {
    // The size may have come from a command, so a folder isn't certain even at this point, and the
    // Trash needs one.
    if (!folder) return std::nullopt;
    removal = Removal::trash({*folder});
    removalLine = "Moved to the Trash.";
  } else {
    removal = Removal::command(cache.command);
    removalLine = "Runs `" + joined(cache.command, " ") + "`.";
    // The cache is still listed when its clean command can't run, so its size is visible, but it
    // is blocked. Turning checkRunning off keeps a running program from replacing this reason.
    if (cache.command.empty() || !isPackProgramInstalled(*facts_, cache.command.front())) {
      blockedReason = (cache.command.empty() ? cache.name : cache.command.front()) +
                      " isn't installed, so its own clean command can't run.";
      checkRunning = false;
    }
  }
  const std::vector<std::string> blocking = cache.blockIfRunning.value_or(std::vector<std::string>{});
  if (checkRunning && !blocking.empty()) {
    if (auto running = firstRunningProgram(blocking, table_->sessionSnapshot())) {
      // The pack's own busy note takes the place of the general sentence.
      blockedReason = cache.busyNote ? *cache.busyNote : *running + " is running. Quit it to clear this.";
    }
  }
  std::vector<std::string> notes;
  if (cache.note) notes.push_back(*cache.note);
  notes.push_back(removalLine);
  // Without a folder, the clean command stands in for the path and there is no date. Package
  // caches are never ticked beforehand.
  DiskItem item = DiskItem::make("cache:" + cache.id, categoryOf(cache), cache.name,
                                 folder ? abbreviatePath(*folder, discovery_.home()) : joined(cache.command, " "),
                                 *size, folder ? modificationDate(*folder) : std::nullopt,
                                 cache.risky.value_or(false) ? DiskItem::Safety::risky : DiskItem::Safety::review,
                                 false, std::move(notes), std::move(*removal), std::move(blockedReason), std::nullopt);
  // Kept on the item even when none of them is running now, as one may be started after the scan.
  item.blockingProcesses = blocking;
  item.busyNote = cache.busyNote;
  return item;
}

std::optional<DiskItem> DiskScanner::environmentItem(const PackageCacheSpec& cache,
                                                     const std::vector<std::vector<std::string>>& commandLines) const {
  if (!cache.environments) return std::nullopt;
  const std::optional<std::string> folder = cacheFolder(cache);
  if (!folder) return std::nullopt;
  const std::vector<CachedEnvironment> environments =
      CachedEnvironments::find(*folder, *cache.environments, folderGlob_);
  int inUseCount = 0;
  // oldCopies also fills inUseCount, which the notes report below, so it has to run before they
  // are written. An environment whose folder appears in a running command line counts as in use.
  const std::vector<CachedEnvironment> old = CachedEnvironments::oldCopies(
      environments, [&](const CachedEnvironment& environment) { return isPathInUse(environment.folder, commandLines); },
      &inUseCount);
  if (old.empty()) return std::nullopt;
  int64_t total = 0;
  std::optional<Date> newest;
  for (const CachedEnvironment& environment : old) {
    total += sizes_->size(environment.folder, sizeReuse(), walkersPerItem());
    if (!newest || environment.created > *newest) newest = environment.created;
  }
  if (total <= minimumBytes) return std::nullopt;
  std::vector<std::string> notes = {CachedEnvironments::summary(old) + ". The newest copy of each tool stays."};
  if (cache.environments->note) notes.push_back(*cache.environments->note);
  if (inUseCount >= 1) {
    notes.push_back("Leaves alone " + std::to_string(inUseCount) + " that running tools are using.");
  }
  notes.push_back("Moved to the Trash.");
  // The links setting is a glob, so only its part before the first wildcard can be shown as a real
  // location.
  const std::string leading = leadingParts(cache.environments->links);
  // scan depends on this id being the cache's id followed by a colon. Unlike the cache itself,
  // these copies are ticked beforehand, as the newest of each tool stays.
  return DiskItem::make("cache:" + cache.id + ":environments", categoryOf(cache), cache.environments->title,
                        abbreviatePath(*folder + "/" + leading, discovery_.home()), total, newest,
                        DiskItem::Safety::safe, true, std::move(notes), Removal::trashEnvironments(old), std::nullopt,
                        std::nullopt);
}

// MARK: simulators

std::optional<std::string> DiskScanner::runListing(const std::vector<std::string>& arguments) const {
  // Like measureWithCommand, any failure gives no result, including output from a program that
  // timed out or ended with an error.
  if (arguments.empty()) return std::nullopt;
  const std::optional<std::string> program = packProgramPath(*facts_, arguments.front());
  if (!program) return std::nullopt;
  auto result = ProcessRunner::run(*program, std::vector<std::string>(arguments.begin() + 1, arguments.end()),
                                   std::nullopt, std::nullopt, options_.listingTimeLimit);
  if (!result || result->status != 0 || result->timedOut) return std::nullopt;
  return std::move(result->standardOutput);
}

std::vector<DiskItem> DiskScanner::simulatorItems() const {
  // Both listings start other programs, so simulators are skipped altogether when measuring with
  // commands is off.
  if (!options_.measuresWithCommands || !pack_->defaults.simulators) return {};
  const SimulatorSpec& spec = *pack_->defaults.simulators;
  const std::optional<std::string> runtimes = runListing(spec.runtimes);
  // Runtimes are required, but devices are not: if only the device listing fails, the runtimes are
  // still offered, with an empty device list.
  if (!runtimes) return {};
  const std::optional<std::string> devicesText = runListing(spec.devices);
  const std::vector<Simulators::Device> devices =
      devicesText ? Simulators::parseDevices(*devicesText) : std::vector<Simulators::Device>{};
  std::vector<DiskItem> items = Simulators::runtimeItems(Simulators::parseRuntimes(*runtimes), devices, spec);
  // These sizes are looked up outside mapPresent, so the walker count is left at its default and
  // not divided by the concurrency.
  if (auto unavailable = Simulators::unavailableItem(
          devices, spec, [this](const std::string& path) { return sizes_->size(path, sizeReuse()); })) {
    items.push_back(std::move(*unavailable));
  }
  return items;
}

}  // namespace lanternwick
