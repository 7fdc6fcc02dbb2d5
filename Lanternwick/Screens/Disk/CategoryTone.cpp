/*
 * Maps each category to its tone by name, so the enum's order doesn't matter, and resolves that
 * tone to a colour on request.
 */
#include "Lanternwick/Screens/Disk/CategoryTone.hpp"

namespace lanternwick {

StudioTone categoryTone(DiskCategory category) {
  switch (category) {
    case DiskCategory::worktrees: return StudioTone::accent;
    case DiskCategory::buildOutput: return StudioTone::blue;
    case DiskCategory::transcripts: return StudioTone::green;
    case DiskCategory::packageCaches: return StudioTone::neutral;
    case DiskCategory::devTools:
    case DiskCategory::models: return StudioTone::muted;
  }
  // Reached just by values outside the cases above.
  return StudioTone::neutral;
}

QColor categoryColor(DiskCategory category, double opacity) { return Studio::color(categoryTone(category), opacity); }

}  // namespace lanternwick
