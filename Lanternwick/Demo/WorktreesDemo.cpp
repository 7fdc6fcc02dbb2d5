// The worktrees' fixture key: the worktrees a scan finds.

#include "Lanternwick/Demo/DemoFields.hpp"

#include "LanternwickKit/Disk/WorktreeCoding.hpp"

namespace lanternwick {

void readWorktrees(const DecodingNode& value, DemoSetup& setup) {
  std::vector<WorktreeInfo> worktrees;
  decodeInto(value, worktrees);
  setup.steps.push_back([worktrees = std::move(worktrees)](ModelHarness& harness) {
    harness.services().settings.worktreeScan = [worktrees] { return WorktreeScan{.worktrees = worktrees}; };
    harness.model().scanWorktrees();
  });
}

}  // namespace lanternwick
