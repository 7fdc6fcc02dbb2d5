#pragma once

// What the Worktrees screen shows around its rows: the header's subtitle and
// buttons, which content stands (loading, the list or the empty state), the
// four summary figures, one card per repository with its worktrees newest
// first, and whether the stale records' card and the cleanup link show.

#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct WorktreesScreenLook {
  enum class Content { loading, list, empty };
  enum class Tone { neutral, accent, green };
  enum class Ink { ink3, accent, green };

  struct Figure {
    std::string label;
    std::string value;
    std::string caption;
    Tone tone = Tone::neutral;
    // The small symbol beside the label.
    std::string symbol;
    Ink symbolInk = Ink::ink3;
    bool symbolBold = false;

    bool operator==(const Figure&) const = default;
  };

  struct RepositoryCard {
    std::string name;
    std::optional<std::string> path;      // the newest worktree's repository, shortened
    std::string count;                    // "1 worktree", "3 worktrees"
    std::vector<WorktreeInfo> worktrees;  // newest first, undated last

    bool operator==(const RepositoryCard&) const = default;
  };

  std::string subtitle;
  Content content = Content::loading;
  bool checkEnabled = false;
  bool checking = false;
  bool scanning = false;
  std::vector<Figure> figures;
  std::vector<RepositoryCard> cards;
  bool showsStale = false;
  bool showsCleanupLink = false;
};

WorktreesScreenLook presentWorktreesScreen(const std::optional<std::vector<WorktreeInfo>>& worktrees,
                                           const std::vector<StaleWorktree>& stale,
                                           const std::map<std::string, PullRequestLookup>& pullRequests, bool scanning,
                                           bool checking, std::string_view home);

}  // namespace lanternwick
