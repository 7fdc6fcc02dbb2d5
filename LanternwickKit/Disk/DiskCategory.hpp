#pragma once

// The six kinds of leftover the disk screens group items by, in the order the
// screens list them, each with the title and explanation shown above its items.

#include <array>
#include <optional>
#include <string_view>

namespace lanternwick {

enum class DiskCategory { worktrees, buildOutput, transcripts, packageCaches, devTools, models };

// Every category, in the order the screens list them.
inline constexpr std::array<DiskCategory, 6> allDiskCategories{DiskCategory::worktrees,   DiskCategory::buildOutput,
                                                               DiskCategory::transcripts, DiskCategory::packageCaches,
                                                               DiskCategory::devTools,    DiskCategory::models};

// The stored text of a category: its case name ("buildOutput").
std::string_view diskCategoryText(DiskCategory category);
// The category a stored text names exactly (case included); none otherwise.
std::optional<DiskCategory> diskCategoryFromText(std::string_view text);

// "Agent worktrees".
std::string_view diskCategoryTitle(DiskCategory category);
// The one or two sentences shown under the title.
std::string_view diskCategoryExplanation(DiskCategory category);

}  // namespace lanternwick
