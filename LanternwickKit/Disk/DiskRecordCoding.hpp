#pragma once

// The disk records as JSON, through the one field list both directions
// read: the screen kit's fixtures give reports, cleanups and their results in
// this form. Kept out of the records' own headers, which most of the program
// includes without needing JSON.

#include "LanternwickKit/Disk/CleanupResult.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <tuple>
#include <type_traits>

namespace lanternwick {

// A removal is an object with one key naming its case:
// {"trash": [paths]}, {"gitWorktree": {"path", "repo"}}, {"trashWorktree":
// {"path", "repo"}}, {"command": [arguments]} or {"trashEnvironments": [...]}.
// An item's in-use check and blocking programs are left out (nothing shows them).
constexpr auto jsonFields(std::type_identity<CachedEnvironment>) {
  return std::tuple{codedKey<PathCoding>("link", &CachedEnvironment::link),
                    codedKey<PathCoding>("folder", &CachedEnvironment::folder),
                    keyOrEmpty("tools", &CachedEnvironment::tools),
                    codedKeyOrDefault<ReferenceDateCoding>("created", &CachedEnvironment::created)};
}

void decodeInto(const DecodingNode& node, Removal& out);
Value encodeJSON(const Removal& removal);

constexpr auto textTable(DiskItem::Safety) {
  return enumTexts<DiskItem::Safety>(
      {{DiskItem::Safety::safe, "safe"}, {DiskItem::Safety::review, "review"}, {DiskItem::Safety::risky, "risky"}});
}

constexpr auto jsonFields(std::type_identity<DiskItem>) {
  return std::tuple{requiredKey("id", &DiskItem::id),
                    requiredKey("category", &DiskItem::category),
                    requiredKey("title", &DiskItem::title),
                    keyOrEmpty("subtitle", &DiskItem::subtitle),
                    keyOrEmpty("bytes", &DiskItem::bytes),
                    optionalCodedKey<ReferenceDateCoding>("lastUsed", &DiskItem::lastUsed),
                    requiredKey("safety", &DiskItem::safety),
                    keyOrEmpty("selectedByDefault", &DiskItem::selectedByDefault),
                    keyOrEmpty("notes", &DiskItem::notes),
                    requiredKey("removal", &DiskItem::removal),
                    optionalKey("blockedReason", &DiskItem::blockedReason),
                    optionalKey("toolID", &DiskItem::toolID),
                    optionalKey("busyNote", &DiskItem::busyNote),
                    codedKeyOrDefault<ReferenceDateCoding>("scannedAt", &DiskItem::scannedAt)};
}

constexpr auto jsonFields(std::type_identity<DiskReport>) {
  return std::tuple{keyOrEmpty("items", &DiskReport::items),
                    codedKeyOrDefault<ReferenceDateCoding>("finishedAt", &DiskReport::finishedAt),
                    keyOrEmpty("duration", &DiskReport::duration)};
}

constexpr auto textTable(CleanupResult::Outcome::Kind) {
  using Kind = CleanupResult::Outcome::Kind;
  return enumTexts<Kind>(
      {{Kind::partly, "partly"}, {Kind::skipped, "skipped"}, {Kind::failed, "failed"}, {Kind::done, "done"}});
}

// For the screen kit's fixtures: {"kind": "failed", "text": "…"}.
constexpr auto jsonFields(std::type_identity<CleanupResult::Outcome>) {
  return std::tuple{requiredKey("kind", &CleanupResult::Outcome::kind),
                    keyOrEmpty("text", &CleanupResult::Outcome::text)};
}

constexpr auto jsonFields(std::type_identity<CleanupResult>) {
  return std::tuple{requiredKey("item", &CleanupResult::item), requiredKey("outcome", &CleanupResult::outcome),
                    keyOrEmpty("moved", &CleanupResult::moved)};
}

}  // namespace lanternwick
