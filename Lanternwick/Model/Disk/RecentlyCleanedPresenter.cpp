/*
 * Builds the texts and the Put Back controls of one recently cleaned entry. The row's details grow
 * in order: relative date, size, then the state's words if the state is known. The same optional
 * state decides whether Put Back shows, and the two running flags only disable it or add a
 * spinner.
 */
#include "Lanternwick/Model/Disk/RecentlyCleanedPresenter.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/RelativeDate.hpp"

namespace lanternwick {

std::string recentlyCleanedStateText(RecentlyCleaned::State state, DiskCategory category,
                                     const std::optional<std::string>& repository) {
  using State = RecentlyCleaned::State;
  const bool worktree = category == DiskCategory::worktrees;
  switch (state) {
    case State::inTrash: return "In the Trash";
    case State::partlyInTrash: return "Partly in the Trash";
    case State::gone: return "No longer in the Trash";
    case State::putBack:
      // Only a worktree needs the longer text, since its files return without git's registration
      // of them.
      if (!worktree) return "Put back";
      if (repository) return "Put back as a plain folder. git no longer lists it as a worktree of " + *repository + ".";
      return "Put back as a plain folder. git no longer lists it as a worktree.";
    case State::permanent: return worktree ? "Removed with git" : "Cleared by its own command";
  }
  return {};
}

RecentlyCleanedRowLook presentRecentlyCleanedRow(const RecentlyCleaned::Entry& entry,
                                                 std::optional<RecentlyCleaned::State> state, Date now, bool working,
                                                 bool cleaning, std::string_view localeID) {
  using State = RecentlyCleaned::State;
  RecentlyCleanedRowLook look;
  look.title = displaySafeText(entry.title);
  look.subtitle = displaySafeText(entry.subtitle);
  look.toolID = entry.toolID;
  look.weeklyChip = entry.automatic;
  look.details = relativeDateText(entry.date, now, localeID) + " \u00B7 " + formatBytes(entry.bytes);
  if (state) {
    std::optional<std::string> repository;
    // An entry can have moved several paths; the last one that carries a repository gives the
    // name, cut to its final path component.
    for (const TrashedPath& path : entry.moved) {
      if (path.worktreeRepository) repository = displaySafeText(lastPathComponent(*path.worktreeRepository));
    }
    look.stateText = recentlyCleanedStateText(*state, entry.category, repository);
    look.details += " \u00B7 " + look.stateText;
  }
  // An empty optional equals neither value, so an unread state hides the button, and through it
  // the spinner, without a separate check.
  look.showsPutBack = state == State::inTrash || state == State::partlyInTrash;
  // The button stays visible but disabled during a cleanup; the spinner appears only for this
  // entry's own put back.
  look.putBackEnabled = look.showsPutBack && !working && !cleaning;
  look.showsSpinner = look.showsPutBack && working;
  look.accessibleLabel = look.title + ", " + look.subtitle + ", " + look.details;
  return look;
}

}  // namespace lanternwick
