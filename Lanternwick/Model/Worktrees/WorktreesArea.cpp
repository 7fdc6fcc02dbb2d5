/*
 * Keeps the worktree state and runs the scan, the prune and the pull-request pass on it. Each sets
 * a busy flag, works in tasks on copies of its input and clears the flag in a callback; a request
 * made meanwhile gets a finished future. A scan has to come first, since the other two work on
 * what it stored. The prune doesn't change the stored records, so its effect shows after another
 * scan.
 */
#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"

#include "LanternwickKit/Platform/Files.hpp"

#include <QList>

#include <algorithm>
#include <utility>

namespace lanternwick {

WorktreesArea::WorktreesArea(ModelContext& context, QObject* parent) : AreaOf(parent), context_(context) {}

QFuture<void> WorktreesArea::scan(const std::optional<RulePack>& pack, const AppSettings& settings) {
  if (!pack || isScanningWorktrees_) return Tasks::finished();
  setIsScanningWorktrees(true);
  auto job = context_.tasks.run(Priority::utility, [service = context_.services.worktrees(*pack, context_.home),
                                                    settings] { return service->scan(settings); });
  return Tasks::apply(job, this, [this](WorktreeScan found) {
    setWorktrees(std::move(found.worktrees));
    // A new mount table can change which records count as on another disk even when the records
    // are equal, so this path announces them regardless.
    if (fstab_ != found.fstab) {
      fstab_ = std::move(found.fstab);
      changeStaleWorktrees([&](std::vector<StaleWorktree>& records) { records = std::move(found.staleRecords); });
    } else {
      setStaleWorktrees(std::move(found.staleRecords));
    }
    // Cleared last, so whoever sees the scan end finds its results already stored.
    setIsScanningWorktrees(false);
  });
}

std::vector<std::string> WorktreesArea::prunableRepositories(const std::vector<StaleWorktree>& records,
                                                             std::string_view fstab) {
  std::vector<std::string> repositories;
  std::vector<std::string> leftAlone;
  for (const auto& record : records) {
    const bool elsewhere = isOnAnotherDisk(record.path, fstab);
    auto& list = elsewhere ? leftAlone : repositories;
    if (std::ranges::find(list, record.repo) == list.end()) list.push_back(record.repo);
  }
  // This waits until all records are sorted, because the one on another disk may come after an
  // ordinary one. A repository in both lists is dropped whole.
  std::erase_if(repositories, [&](const std::string& repository) {
    return std::ranges::find(leftAlone, repository) != leftAlone.end();
  });
  return repositories;
}

QFuture<void> WorktreesArea::prune(const std::optional<RulePack>& pack) {
  if (isPruningWorktrees_) return Tasks::finished();
  setIsPruningWorktrees(true);
  // Without a pack no scan has found a record to prune.
  auto service = pack ? context_.services.worktrees(*pack, context_.home) : nullptr;
  // The job gets its own copy of the records, so a scan that replaces them meanwhile can't alter
  // what is pruned.
  auto job = context_.tasks.run(Priority::userInitiated, [service, records = staleWorktrees_] {
    if (!service || records.empty()) return;
    const std::string fstab = readFile("/etc/fstab").value_or(std::string());
    // A failure leaves its records in place, and the rescan shows them.
    // Only the records the page showed are dropped.
    for (const auto& repository : prunableRepositories(records, fstab)) {
      std::vector<std::string> paths;
      for (const auto& record : records) {
        if (record.repo == repository) paths.push_back(record.path);
      }
      (void)service->prune(repository, paths);
    }
  });
  return Tasks::apply(job, this, [this] { setIsPruningWorktrees(false); });
}

QFuture<void> WorktreesArea::checkPullRequests() {
  if (!worktrees_ || isCheckingPullRequests_) return Tasks::finished();
  setIsCheckingPullRequests(true);
  using Answer = std::pair<std::string, PullRequestLookup>;
  QList<QFuture<Answer>> lookups;
  auto service = context_.services.pullRequests(context_.home);
  for (const auto& worktree : *worktrees_) {
    // A detached head has no branch to ask about, and without its repository
    // there is nowhere to ask.
    if (!worktree.status.branch || !worktree.status.repo) continue;
    PullRequest::Request request{*worktree.status.branch, *worktree.status.repo};
    lookups.append(context_.tasks.run(Priority::blocking, [service, request, path = worktree.path] {
      auto answers = service->lookupAll({request});
      // An empty answer becomes "not found", so the worktree still gets an entry.
      return Answer{path, answers.empty() ? PullRequestLookup::notFound() : std::move(answers.front())};
    }));
  }
  auto store = [this](const QList<QFuture<Answer>>& finished) {
    // Starting from an empty map drops the entries of worktrees no longer looked up. A future that
    // ended without a result is passed over.
    std::map<std::string, PullRequestLookup> found;
    for (const auto& lookup : finished)
      if (lookup.resultCount() > 0) found.insert_or_assign(lookup.result().first, lookup.result().second);
    setPullRequests(std::move(found));
    setIsCheckingPullRequests(false);
  };
  if (lookups.isEmpty()) {
    store({});
    return Tasks::finished();
  }
  return Tasks::apply(QtFuture::whenAll(lookups.begin(), lookups.end()), this, store);
}

}  // namespace lanternwick
