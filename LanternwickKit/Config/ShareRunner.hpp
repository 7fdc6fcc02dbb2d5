#pragma once

// Carries a share plan out: writes each instruction file atomically, after
// saving what it replaces to the configuration history, and copies each
// missing skill folder (links recreated, never followed; see FolderCopy).
// The run stops at its first failure; what earlier steps wrote stays.

#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"

#include <expected>
#include <vector>

namespace lanternwick {

struct ShareRunner {
  ConfigHistory& history;  // receives the copies of replaced files

  // One record per destination changed, in plan order.
  [[nodiscard]] std::expected<std::vector<ConfigFixer::Applied>, HistoryError> run(const SharePlan& plan) const;

  // Puts one record back: a replaced file gets its saved text again, a new
  // file or a copied skill goes to the Trash.
  [[nodiscard]] std::expected<void, HistoryError> undo(const ConfigFixer::Applied& applied) const;
};

}  // namespace lanternwick
