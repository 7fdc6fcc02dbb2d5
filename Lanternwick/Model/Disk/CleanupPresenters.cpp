/*
 * Builds the cleanup sheet's three stages as plain values. The review sorts the selected items by
 * how they are removed and yields `itemsToClean`; the progress look matches items to outcomes by
 * position; the results look sums up the finished outcomes. The stages share the same reading of a
 * removal: git and command are told apart by type, and whatever is neither counts as a move to the
 * Trash. Titles, notes and outcome texts go through `displaySafeText` before they are shown.
 */
#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Disk/CleanupService.hpp"
#include "LanternwickKit/Disk/CleanupSummary.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

using Kind = CleanupResult::Outcome::Kind;

bool isGit(const Removal& removal) { return std::holds_alternative<Removal::GitWorktree>(removal.kind); }
bool isCommand(const Removal& removal) { return std::holds_alternative<Removal::Command>(removal.kind); }
bool isRisky(const DiskItem& item) { return item.safety == DiskItem::Safety::risky; }

// Adds up raw bytes and formats once at the end, so the total can differ slightly from the sum of
// the rounded sizes on its lines.
ReviewSection section(ReviewSection::Kind kind, std::string title, std::string note,
                      const std::vector<DiskItem>& items) {
  ReviewSection made{kind, std::move(title), std::move(note), {}, {}};
  std::int64_t total = 0;
  for (const DiskItem& item : items) {
    total += item.bytes;
    made.lines.push_back({item.id, displaySafeText(item.title), formatBytes(item.bytes)});
  }
  made.totalText = formatBytes(total);
  return made;
}

}  // namespace

// Three separate questions are asked of an item: whether it will be cleaned, which section lists
// it, and whether it needs a toggle. A risky worktree not yet confirmed therefore shows under git
// and among the confirmations, but is absent from `itemsToClean`.
CleanupReviewLook presentCleanupReview(const std::vector<DiskItem>& selected, const std::set<std::string>& confirmed) {
  CleanupReviewLook look;
  std::vector<DiskItem> trash, git, command;
  for (const DiskItem& item : selected) {
    if (!isRisky(item) || confirmed.contains(item.id)) look.itemsToClean.push_back(item);
    if (isGit(item.removal)) {
      git.push_back(item);
    } else if (isCommand(item.removal)) {
      // A risky item that would go to the Trash gets no section line and appears as a toggle
      // alone, whereas risky git and command items appear in both places.
      command.push_back(item);
    } else if (!isRisky(item)) {
      trash.push_back(item);
    }
    if (isRisky(item)) {
      RiskyToggle toggle{item.id,
                         "Remove " + displaySafeText(item.title) + " (" + formatBytes(item.bytes) + ")",
                         {},
                         confirmed.contains(item.id)};
      // Starts at the second note. With no notes or just one, the loop doesn't run and the toggle
      // has none.
      for (std::size_t index = 1; index < item.notes.size(); ++index) {
        toggle.notes.push_back(displaySafeText(item.notes[index]));
      }
      look.confirmations.push_back(std::move(toggle));
    }
  }
  if (!trash.empty())
    look.sections.push_back(section(ReviewSection::Kind::trash, "Moved to the Trash",
                                    "You can put these back from Recently cleaned.", trash));
  if (!git.empty())
    look.sections.push_back(section(ReviewSection::Kind::git, "Removed with git",
                                    "Clean worktrees. Their branches are kept, so no commits are lost.", git));
  if (!command.empty())
    look.sections.push_back(section(ReviewSection::Kind::command, "Cleared by the tool's own command",
                                    "Each tool downloads or rebuilds what it needs again.", command));
  // Describes what would really go, not the whole selection, so ticking a confirmation changes
  // both the sentence and whether the button is enabled.
  look.summary = CleanupSummary::describe(look.itemsToClean) + ".";
  look.cleanUpEnabled = !look.itemsToClean.empty();
  return look;
}

// `index` is the item's position in the list being cleaned and the key of its outcome. The order
// of the tests matters: after a stop request the item in progress still reads as working, and only
// those with no outcome behind it turn to `willSkip`.
CleanupRowState cleanupRowState(std::int64_t index, const std::map<std::int64_t, CleanupResult::Outcome>& outcomes,
                                std::optional<std::int64_t> current, bool stopRequested) {
  if (auto found = outcomes.find(index); found != outcomes.end())
    return {CleanupRowState::Kind::finished, found->second};
  // With no item in progress `current` is empty, which equals no index.
  if (current == index) return {CleanupRowState::Kind::working, {}};
  if (stopRequested) return {CleanupRowState::Kind::willSkip, {}};
  return {CleanupRowState::Kind::waiting, {}};
}

// The removal picks the wording for work in progress and for success; a skip or failure takes its
// words from the outcome.
std::string cleanupStatusText(const CleanupRowState& state, const Removal& removal) {
  switch (state.kind) {
    case CleanupRowState::Kind::waiting: return "Waiting";
    case CleanupRowState::Kind::willSkip: return "Won't be touched";
    case CleanupRowState::Kind::working: {
      if (isGit(removal)) return "Removing the worktree with git\u2026";
      if (const auto* command = std::get_if<Removal::Command>(&removal.kind)) {
        std::string joined;
        // The space goes in only once something has been joined, so "brew" and "cleanup" give
        // "brew cleanup" with no leading blank.
        for (const std::string& argument : command->arguments) joined += (joined.empty() ? "" : " ") + argument;
        return "Running " + displaySafeText(joined) + "\u2026";
      }
      return "Moving to the Trash\u2026";
    }
    case CleanupRowState::Kind::finished:
      switch (state.outcome.kind) {
        case Kind::done: return isGit(removal) || isCommand(removal) ? "Cleared" : "Moved to the Trash";
        case Kind::partly: return "Moved to the Trash. " + displaySafeText(state.outcome.text);
        case Kind::skipped: return displaySafeText(state.outcome.text);
        case Kind::failed: return "Couldn't: " + displaySafeText(state.outcome.text);
      }
  }
  return {};
}

// `items` must be the same list, in the same order, that the outcome keys and `current` were
// numbered from; otherwise statuses land on the wrong rows.
CleanupProgressLook presentCleanupProgress(const std::vector<DiskItem>& items,
                                           const std::map<std::int64_t, CleanupResult::Outcome>& outcomes,
                                           std::optional<std::int64_t> current, bool stopRequested,
                                           std::int64_t freedBytes) {
  CleanupProgressLook look;
  const auto total = static_cast<std::int64_t>(items.size());
  look.done = static_cast<std::int64_t>(outcomes.size());
  look.title = stopRequested ? "Stopping\u2026" : "Cleaning up";
  look.countText = std::to_string(std::min(look.done, total)) + " of " + std::to_string(total);
  // At least 1, so a progress bar never gets an empty range when there are no items.
  look.barTotal = std::max<std::int64_t>(total, 1);
  look.accessibleValue = std::to_string(look.done) + " of " + std::to_string(total) + " done";
  look.freedText = "Freed " + formatBytes(freedBytes) + " so far";
  look.caption = stopRequested ? "Finishing the item in progress. Nothing else will be touched."
                               : "Stopping finishes the item in progress and leaves the rest alone.";
  look.stopTitle = stopRequested ? "Stopping\u2026" : "Stop";
  look.stopEnabled = !stopRequested;
  for (std::int64_t i = 0; i < total; ++i) {
    const DiskItem& item = items[static_cast<std::size_t>(i)];
    const CleanupRowState state = cleanupRowState(i, outcomes, current, stopRequested);
    CleanupProgressRowLook row;
    row.id = item.id;
    row.title = displaySafeText(item.title);
    row.status = cleanupStatusText(state, item.removal);
    row.sizeText = formatBytes(item.bytes);
    switch (state.kind) {
      case CleanupRowState::Kind::finished:
        row.statusFailed = state.outcome.kind == Kind::failed;
        // Asks about freed space first, then about a skip; any other outcome takes the failed
        // mark. The red status text is stricter and needs `Kind::failed` itself.
        row.mark = state.outcome.freesSpace()            ? CleanupProgressRowLook::Mark::cleared
                   : state.outcome.kind == Kind::skipped ? CleanupProgressRowLook::Mark::skipped
                                                         : CleanupProgressRowLook::Mark::failed;
        break;
      case CleanupRowState::Kind::working:
        row.mark = CleanupProgressRowLook::Mark::spinner;
        row.highlighted = true;
        break;
      case CleanupRowState::Kind::waiting:
      case CleanupRowState::Kind::willSkip:
        // Waiting and to-be-skipped rows look the same here; the status text is what tells them
        // apart.
        row.mark = CleanupProgressRowLook::Mark::pending;
        row.opacity = 0.6;
        break;
    }
    look.rows.push_back(std::move(row));
  }
  return look;
}

// Puts each result in one of three groups: cleared, never started because of a stop, or a problem
// with its own line. The headline, mark and sentences are then derived from the sizes of those
// groups.
CleanupResultsLook presentCleanupResults(const std::vector<CleanupResult>& results) {
  CleanupResultsLook look;
  std::size_t cleared = 0, notStarted = 0;
  std::int64_t freed = 0;
  bool trashed = false;
  for (const CleanupResult& result : results) {
    const auto& outcome = result.outcome;
    if (outcome.freesSpace()) {
      ++cleared;
      freed += result.item.bytes;
      // One cleared item that went to the Trash is enough for the reminder; git and command
      // removals don't call for it.
      trashed = trashed || (!isGit(result.item.removal) && !isCommand(result.item.removal));
    } else if (outcome.kind == Kind::skipped && outcome.text == CleanupService::notStartedMessage) {
      ++notStarted;
    } else if (outcome.kind == Kind::failed) {
      look.problems.push_back(
          {displaySafeText(result.item.title), "Couldn't remove it: " + displaySafeText(outcome.text)});
    } else {
      look.problems.push_back({displaySafeText(result.item.title), "Skipped: " + displaySafeText(outcome.text)});
    }
  }
  const std::size_t problems = look.problems.size();
  // The headline puts a stop first, while the mark below puts problems first. One failure and two
  // items not started read "Stopped" with the problem mark.
  if (notStarted > 0) {
    look.headline = "Stopped";
  } else if (problems == 0) {
    look.headline = "Done";
  } else if (cleared == 0) {
    look.headline = problems == 1 ? "Couldn't clean that up" : "Couldn't clean those up";
  } else {
    look.headline = "Done, with " + counted(problems, "problem", "problems");
  }
  look.mark = problems > 0     ? CleanupResultsLook::Mark::problem
              : notStarted > 0 ? CleanupResultsLook::Mark::stopped
                               : CleanupResultsLook::Mark::done;
  if (cleared > 0) {
    // Below a tenth of a megabyte the figure reads "< 0.1 MB", which "about" can't precede.
    const std::string figure = formatBytes(freed);
    // Skips the sign and the blank after it: "< 0.1 MB" becomes "Freed less than 0.1 MB", while
    // "1.2 GB" becomes "Freed about 1.2 GB".
    look.summary = (figure.starts_with("<") ? "Freed less than " + figure.substr(figure.find_first_not_of("< "))
                                            : "Freed about " + figure) +
                   " across " + counted(cleared, "item", "items") + ".";
  } else {
    // The colon leads into the list of problems, so the wording that ends in it is used only when
    // there are some.
    look.summary = problems > 0 ? "Nothing was removed. Here's what went wrong:" : "Nothing was removed.";
  }
  if (notStarted > 0)
    look.leftAlone = counted(notStarted, "item was", "items were") + " left alone because you stopped the cleanup.";
  if (trashed)
    look.trashReminder =
        "Files moved to the Trash stay there until you empty it. Put anything back from Recently cleaned on the Disk "
        "screen. Empty the Trash to free the space.";
  return look;
}

}  // namespace lanternwick
