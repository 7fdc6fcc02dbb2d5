/*
 * Maps each category to fixed wording for the screens. Both functions return views of string
 * literals, which live as long as the program, so callers may keep them without copying. Neither
 * switch has a default case, which lets a compiler warn when a new category has no wording yet.
 */
#include "LanternwickKit/Disk/DiskCategory.hpp"

namespace lanternwick {

std::string_view diskCategoryTitle(DiskCategory category) {
  switch (category) {
    case DiskCategory::worktrees: return "Agent worktrees";
    case DiskCategory::buildOutput: return "node_modules and build output";
    case DiskCategory::transcripts: return "Old agent transcripts and logs";
    case DiskCategory::packageCaches: return "Package manager caches";
    case DiskCategory::devTools: return "Developer tool caches";
    case DiskCategory::models: return "Local AI models";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; the empty view avoids
  // running off the end of the function, which would be undefined.
  return {};
}

std::string_view diskCategoryExplanation(DiskCategory category) {
  switch (category) {
    case DiskCategory::worktrees:
      return "Worktrees agents made for their tasks. Clean ones are removed with git; ones with changes go to the "
             "Trash.";
    case DiskCategory::buildOutput:
      return "In projects you haven't touched for a while. Reinstall or rebuild to get them back.";
    case DiskCategory::transcripts: return "Session histories and logs. Moved to the Trash.";
    case DiskCategory::packageCaches: return "Cleared with each package manager's own command.";
    case DiskCategory::devTools:
      return "Caches that Docker, browsers for testing, and Python tools rebuild or download again when needed.";
    case DiskCategory::models:
      return "Models you downloaded to run on this computer. They download again when you need them, which can take "
             "a while.";
  }
  return {};
}

}  // namespace lanternwick
