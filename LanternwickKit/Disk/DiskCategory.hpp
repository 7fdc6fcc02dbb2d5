#pragma once

// The six kinds of leftover the disk screens group items by, in the order the
// screens list them, each with the title and explanation shown above its items.
// Stored as the case name ("buildOutput"): `toText`, `enumFromText` and
// `allCases<DiskCategory>()` read the one table below.

#include "RuleEngine/Document/EnumText.hpp"

#include <string_view>

namespace lanternwick {

enum class DiskCategory { worktrees, buildOutput, transcripts, packageCaches, devTools, models };

constexpr auto textTable(DiskCategory) {
  return enumTexts<DiskCategory>({{DiskCategory::worktrees, "worktrees"},
                                  {DiskCategory::buildOutput, "buildOutput"},
                                  {DiskCategory::transcripts, "transcripts"},
                                  {DiskCategory::packageCaches, "packageCaches"},
                                  {DiskCategory::devTools, "devTools"},
                                  {DiskCategory::models, "models"}});
}

// "Agent worktrees".
std::string_view diskCategoryTitle(DiskCategory category);
// The one or two sentences shown under the title.
std::string_view diskCategoryExplanation(DiskCategory category);

}  // namespace lanternwick
