#pragma once

// The one-line summary of a cleanup selection, shown above the review's
// button: "Move 1.2 GB to the Trash, remove 1 worktree (300 MB), and clear 3
// caches (2 GB)".

#include "LanternwickKit/Disk/DiskItem.hpp"

#include <string>
#include <vector>

namespace lanternwick::CleanupSummary {

// Up to three phrases, for what goes to the Trash, what git removes and what
// commands clear, joined as a sentence without a full stop; "Nothing
// selected" for an empty selection.
std::string describe(const std::vector<DiskItem>& items);

}  // namespace lanternwick::CleanupSummary
