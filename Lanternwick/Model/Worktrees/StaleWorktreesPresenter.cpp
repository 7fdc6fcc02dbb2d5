/*
 * Turns the stale worktree records into the title, subtitle, rows and button state of a card. One
 * pass over the records builds the rows, gathers the distinct repositories for the subtitle and
 * notes whether any record is not on another disk, which the button depends on. Nothing is kept
 * between calls.
 */
#include "Lanternwick/Model/Worktrees/StaleWorktreesPresenter.hpp"

#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <set>

namespace lanternwick {

StaleWorktreesLook presentStaleWorktrees(const std::vector<StaleWorktree>& records, bool pruning, std::string_view home,
                                         std::string_view fstab) {
  StaleWorktreesLook look;
  const std::size_t count = records.size();
  // Repositories are told apart by their whole path: two folders of one
  // name are two repositories.
  std::set<std::string> repositories;
  bool anyPrunable = false;
  for (const StaleWorktree& record : records) {
    repositories.insert(record.repo);
    const bool elsewhere = isOnAnotherDisk(record.path, fstab);
    anyPrunable = anyPrunable || !elsewhere;
    StaleWorktreesLook::Row row{record.id(), displaySafeText(record.repoName()), displaySafePath(record.path, home),
                                std::nullopt, false};
    // The disk wins over the branch: a record under /media with branch "fix" shows that it is
    // kept, not "fix".
    if (elsewhere) {
      row.chip = "On another disk, kept";
    } else if (record.branch) {
      row.chip = displaySafeText(*record.branch);
      row.chipMonospaced = true;
    }
    look.rows.push_back(std::move(row));
  }
  look.title = count == 1 ? std::string("1 record of a deleted worktree")
                          : std::to_string(count) + " records of deleted worktrees";
  look.subtitle = repositories.size() == 1 ? std::string("Git still lists it in 1 repository, but the folder is gone.")
                                           : "Git still lists them in " + std::to_string(repositories.size()) +
                                                 " repositories, but the folders are gone.";
  look.cleanUpBusy = pruning;
  // With no records `anyPrunable` stays false, so an empty list disables the button too.
  look.cleanUpEnabled = !pruning && anyPrunable;
  return look;
}

}  // namespace lanternwick
