#pragma once

// What one worktree's row on the Worktrees screen shows: its status chip, its
// branch with how far it stands from its base, the answer of the pull-request
// lookup and when it was last worked in, worked out from the scan's record so
// the widget only draws it.

#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct WorktreeRowLook {
  enum class Tone { red, accent, green, secondary };

  // The pull-request line under the branch.
  struct PullRequestLine {
    enum class Kind { link, unavailable, notFound };
    enum class Icon { merged, other };

    Kind kind = Kind::notFound;
    Icon icon = Icon::other;
    std::string number;  // "#42" (a link)
    std::string detail;  // "Draft: title", "Open: title" (a link)
    std::string url;     // http or https only (a link)
    // Inline Markdown for an unavailable lookup, "No pull request" for none.
    std::string message;

    bool operator==(const PullRequestLine&) const = default;
  };

  std::string path;
  std::string toolID;
  std::string name;
  std::string chipText;
  Tone chipTone = Tone::secondary;
  std::string branch;                          // the branch, or "No branch (detached)"
  std::string aheadText;                       // "2 ahead", or empty
  std::string behindText;                      // "2 behind main", or empty
  std::optional<PullRequestLine> pullRequest;  // none: nothing to show
  std::string lastActivity;                    // "2 hours ago", or empty without a date
  std::vector<std::string> menu;
  // The "Open" button as a screen reader hears it: "Open api-fix: Show in
  // Folder, Open in Terminal, Copy Path".
  std::string openName;

  bool operator==(const WorktreeRowLook&) const = default;
};

// "OPEN" gives "Open", "in review" gives "In Review": every word's first
// letter upper case, the rest lower case.
std::string capitalizedWords(std::string_view text);

// `lookup` is the model's entry for the worktree's folder: none when the
// pull requests haven't been looked up for it.
WorktreeRowLook presentWorktreeRow(const WorktreeInfo& info, const std::optional<PullRequestLookup>& lookup, Date now,
                                   std::string_view localeID = {});

}  // namespace lanternwick
