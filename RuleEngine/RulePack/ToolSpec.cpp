/*
 * Picks the release notes that belong to a step from one version to another, sorting pointers by
 * parsed version before copying the chosen notes.
 */
#include "RuleEngine/RulePack/ToolSpec.hpp"

#include <algorithm>
#include <utility>

namespace lanternwick {
// --- ReleaseNote.between ----------------------------------------------------------

std::vector<ReleaseNote> ReleaseNote::between(const std::vector<ReleaseNote>& notes,
                                              const std::optional<SemVer>& earlier, const SemVer& later) {
  // Without an earlier version there is no step to describe, so the result is empty.
  if (!earlier) return {};
  std::vector<std::pair<SemVer, const ReleaseNote*>> kept;
  for (const ReleaseNote& note : notes) {
    std::optional<SemVer> version = SemVer::parse(note.version);
    if (!version) continue;
    // The lower end is excluded and the upper included: from 1.2.0 to 1.4.0, notes for 1.3.0 and
    // 1.4.0 stay.
    if (*earlier < *version && *version <= later) kept.emplace_back(std::move(*version), &note);
  }
  // Stable, so notes with equal versions keep their given order.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ReleaseNote> result;
  result.reserve(kept.size());
  for (const auto& entry : kept) result.push_back(*entry.second);
  return result;
}

// --- Decoding -----------------------------------------------------------------------

// --- Encoding -----------------------------------------------------------------------

}  // namespace lanternwick
