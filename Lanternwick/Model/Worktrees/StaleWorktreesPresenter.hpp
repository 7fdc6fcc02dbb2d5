#pragma once

// What the card of deleted worktrees' records shows: how many records git
// still keeps and in how many repositories, each record's row with its chip,
// and whether "Clean up" can run. A record on a disk that comes and goes is
// shown as kept, by the same test the model's prune leaves it out with.

#include "LanternwickKit/Disk/WorktreeScan.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct StaleWorktreesLook {
  struct Row {
    std::string id;
    std::string repoName;
    std::string path;                 // shortened against the home folder
    std::optional<std::string> chip;  // "On another disk, kept", the branch, or none
    bool chipMonospaced = false;      // a branch name

    bool operator==(const Row&) const = default;
  };

  std::string title;
  std::string subtitle;
  bool cleanUpEnabled = false;
  bool cleanUpBusy = false;
  std::vector<Row> rows;
};

// `fstab` is the text of /etc/fstab (read once per change of the records).
StaleWorktreesLook presentStaleWorktrees(const std::vector<StaleWorktree>& records, bool pruning, std::string_view home,
                                         std::string_view fstab);

}  // namespace lanternwick
