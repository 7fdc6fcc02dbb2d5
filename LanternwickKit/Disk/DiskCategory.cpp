#include "LanternwickKit/Disk/DiskCategory.hpp"

namespace lanternwick {
namespace {

struct CategoryTexts {
  DiskCategory category;
  std::string_view text;
  std::string_view title;
  std::string_view explanation;
};

// One table read in both directions, so a stored text and the case it names
// cannot drift apart.
constexpr std::array<CategoryTexts, 6> categoryTexts{{
    {DiskCategory::worktrees, "worktrees", "Agent worktrees",
     "Worktrees agents made for their tasks. Clean ones are removed with git; ones with changes go to the Trash."},
    {DiskCategory::buildOutput, "buildOutput", "node_modules and build output",
     "In projects you haven't touched for a while. Reinstall or rebuild to get them back."},
    {DiskCategory::transcripts, "transcripts", "Old agent transcripts and logs",
     "Session histories and logs. Moved to the Trash."},
    {DiskCategory::packageCaches, "packageCaches", "Package manager caches",
     "Cleared with each package manager's own command."},
    {DiskCategory::devTools, "devTools", "Developer tool caches",
     "Caches that Docker, browsers for testing, and Python tools rebuild or download again when needed."},
    {DiskCategory::models, "models", "Local AI models",
     "Models you downloaded to run on this computer. They download again when you need them, which can take a "
     "while."},
}};

const CategoryTexts& textsOf(DiskCategory category) {
  for (const CategoryTexts& entry : categoryTexts) {
    if (entry.category == category) return entry;
  }
  return categoryTexts.front();
}

}  // namespace

std::string_view diskCategoryText(DiskCategory category) { return textsOf(category).text; }

std::optional<DiskCategory> diskCategoryFromText(std::string_view text) {
  for (const CategoryTexts& entry : categoryTexts) {
    if (entry.text == text) return entry.category;
  }
  return std::nullopt;
}

std::string_view diskCategoryTitle(DiskCategory category) { return textsOf(category).title; }

std::string_view diskCategoryExplanation(DiskCategory category) { return textsOf(category).explanation; }

}  // namespace lanternwick
