#pragma once

// What the cleanup sheet shows at each stage: the review of the ticked
// items grouped by how each goes, the progress of a running cleanup item by
// item, and the results once it has ended.

#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

// --- Review --------------------------------------------------------------

struct ReviewLine {
  std::string id;
  std::string title;
  std::string sizeText;
  bool operator==(const ReviewLine&) const = default;
};

struct ReviewSection {
  enum class Kind { trash, git, command };
  Kind kind = Kind::trash;
  std::string title;
  std::string note;
  std::string totalText;
  std::vector<ReviewLine> lines;
};

// One risky item the user confirms before it goes.
struct RiskyToggle {
  std::string id;
  std::string label;               // "Remove <title> (<size>)"
  std::vector<std::string> notes;  // every note but the first, inline Markdown
  bool on = false;
};

struct CleanupReviewLook {
  // Trash, git and command, each only when it has items.
  std::vector<ReviewSection> sections;
  // Empty: no confirmation section.
  std::vector<RiskyToggle> confirmations;
  std::string summary;  // what Clean Up would do, with a full stop
  bool cleanUpEnabled = false;
  // What Clean Up cleans: the selection without unconfirmed risky items.
  std::vector<DiskItem> itemsToClean;
};

inline constexpr const char* confirmationTitle = "Needs your confirmation";
inline constexpr const char* confirmationNote = "Unchecked items are left alone.";

// `selected` is the model's ticked, unblocked items in report order.
CleanupReviewLook presentCleanupReview(const std::vector<DiskItem>& selected, const std::set<std::string>& confirmed);

// --- Progress ------------------------------------------------------------

struct CleanupRowState {
  enum class Kind { finished, waiting, working, willSkip };
  Kind kind = Kind::waiting;
  CleanupResult::Outcome outcome;  // for finished
  bool operator==(const CleanupRowState&) const = default;
};

// An outcome wins over the item in progress, which wins over a stop request.
CleanupRowState cleanupRowState(std::int64_t index, const std::map<std::int64_t, CleanupResult::Outcome>& outcomes,
                                std::optional<std::int64_t> current, bool stopRequested);
std::string cleanupStatusText(const CleanupRowState& state, const Removal& removal);

struct CleanupProgressRowLook {
  enum class Mark { cleared, skipped, failed, spinner, pending };
  std::string id;
  std::string title;
  std::string status;
  bool statusFailed = false;  // drawn in red
  std::string sizeText;
  Mark mark = Mark::pending;
  bool highlighted = false;  // the item in progress
  double opacity = 1.0;      // 0.6 while waiting or to be skipped
};

struct CleanupProgressLook {
  std::string title;      // "Cleaning up", or "Stopping…"
  std::string countText;  // "2 of 4"
  std::int64_t done = 0;  // not capped
  std::int64_t barTotal = 1;
  std::string accessibleValue;  // "2 of 4 done"
  std::string freedText;        // "Freed 1.2 GB so far"
  std::string caption;
  std::string stopTitle;
  bool stopEnabled = true;
  std::vector<CleanupProgressRowLook> rows;
};

CleanupProgressLook presentCleanupProgress(const std::vector<DiskItem>& items,
                                           const std::map<std::int64_t, CleanupResult::Outcome>& outcomes,
                                           std::optional<std::int64_t> current, bool stopRequested,
                                           std::int64_t freedBytes);

// --- Results -------------------------------------------------------------

struct CleanupProblem {
  std::string title;
  std::string detail;
  bool operator==(const CleanupProblem&) const = default;
};

struct CleanupResultsLook {
  // The headline's symbol and colour: accent with a problem, ink2 for a stop
  // without one, green otherwise.
  enum class Mark { problem, stopped, done };
  std::string headline;
  Mark mark = Mark::done;
  std::string summary;
  std::optional<std::string> leftAlone;
  std::optional<std::string> trashReminder;
  std::vector<CleanupProblem> problems;
};

CleanupResultsLook presentCleanupResults(const std::vector<CleanupResult>& results);

}  // namespace lanternwick
