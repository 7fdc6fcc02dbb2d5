// The worktrees' fixture keys: what the worktree scan finds (the worktrees
// and the records of deleted ones) and what the pull-request lookup answers,
// keyed by worktree folder. Each is loaded through the model's own scan and
// lookup. A path that starts with "~/" lies in the demo's home, so the
// screens shorten it as they would the user's.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/Disk/WorktreeRecordCoding.hpp"

#include <map>
#include <utility>

namespace lanternwick {
namespace {

void inHome(std::string& path, const std::string& home) {
  if (path.starts_with("~/")) path = home + path.substr(1);
}

void inHome(std::optional<std::string>& path, const std::string& home) {
  if (path) inHome(*path, home);
}

// Scans again with one part of the scan's answer replaced, keeping the rest.
void scanWith(ModelHarness& harness, std::function<void(WorktreeScan&)> change) {
  auto before = harness.services().settings.worktreeScan;
  harness.services().settings.worktreeScan = [before, change] {
    WorktreeScan scan = before();
    change(scan);
    return scan;
  };
  harness.model().scanWorktrees();
}

}  // namespace

void readWorktrees(const DecodingNode& value, DemoSetup& setup) {
  std::vector<WorktreeInfo> worktrees;
  decodeInto(value, worktrees);
  setup.steps.push_back([worktrees = std::move(worktrees)](ModelHarness& harness) mutable {
    for (WorktreeInfo& info : worktrees) {
      inHome(info.path, harness.home());
      if (info.status.path.empty()) info.status.path = info.path;
      inHome(info.status.path, harness.home());
      inHome(info.status.repo, harness.home());
    }
    scanWith(harness, [worktrees](WorktreeScan& scan) { scan.worktrees = worktrees; });
  });
}

void readStaleWorktrees(const DecodingNode& value, DemoSetup& setup) {
  std::vector<StaleWorktree> records;
  decodeInto(value, records);
  setup.steps.push_back([records = std::move(records)](ModelHarness& harness) mutable {
    for (StaleWorktree& record : records) {
      inHome(record.path, harness.home());
      inHome(record.repo, harness.home());
    }
    scanWith(harness, [records](WorktreeScan& scan) { scan.staleRecords = records; });
  });
}

// The lookup asks by branch and repository; the fixture's folders name the
// scanned worktrees whose branches get each answer. Worktrees it leaves out
// have no pull request.
void readPullRequests(const DecodingNode& value, DemoSetup& setup) {
  TextMap<PullRequestLookup> lookups;
  decodeInto(value, lookups);
  setup.steps.push_back([lookups = std::move(lookups)](ModelHarness& harness) {
    std::map<std::pair<std::string, std::string>, PullRequestLookup> byBranch;
    for (const auto& [path, lookup] : lookups) {
      std::string folder = path;
      inHome(folder, harness.home());
      for (const WorktreeInfo& info : harness.model().worktrees().worktrees().value_or(std::vector<WorktreeInfo>{})) {
        if (info.path != folder || !info.status.branch || !info.status.repo) continue;
        byBranch.insert_or_assign({*info.status.branch, *info.status.repo}, lookup);
      }
    }
    harness.services().settings.pullRequest = [byBranch](const PullRequest::Request& request) {
      auto found = byBranch.find({request.branch, request.folder});
      return found == byBranch.end() ? PullRequestLookup::notFound() : found->second;
    };
    harness.model().worktrees().checkPullRequests();
  });
}

}  // namespace lanternwick
