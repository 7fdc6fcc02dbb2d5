/*
 * Holds the parts of the disk records that need more than a line: reading a stored safety level,
 * answering questions about a removal by the kind its variant holds, building an item, and
 * filtering a report.
 */
#include "LanternwickKit/Disk/DiskItem.hpp"

#include <type_traits>

namespace lanternwick {

// A plain cast would turn 3 or -1 into a Safety no code expects, so unknown integers give nothing
// instead.
std::optional<DiskItem::Safety> DiskItem::safetyFromValue(int64_t value) {
  switch (value) {
    case 0: return Safety::safe;
    case 1: return Safety::review;
    case 2: return Safety::risky;
    default: return std::nullopt;
  }
}

std::vector<std::string> Removal::paths() const {
  return std::visit(
      [](const auto& removal) -> std::vector<std::string> {
        using Kind = std::decay_t<decltype(removal)>;
        if constexpr (std::is_same_v<Kind, Trash>) {
          return removal.paths;
        } else if constexpr (std::is_same_v<Kind, GitWorktree> || std::is_same_v<Kind, TrashWorktree>) {
          return {removal.path};
        } else if constexpr (std::is_same_v<Kind, Command>) {
          return {};
        } else {
          // Only TrashEnvironments is left here. Two environments give four paths: link, folder,
          // link, folder. A new kind without an `environments` member would fail to compile in
          // this branch.
          std::vector<std::string> paths;
          paths.reserve(removal.environments.size() * 2);
          for (const CachedEnvironment& environment : removal.environments) {
            paths.push_back(environment.link);
            paths.push_back(environment.folder);
          }
          return paths;
        }
      },
      kind);
}

bool Removal::isPermanent() const {
  return std::holds_alternative<GitWorktree>(kind) || std::holds_alternative<Command>(kind);
}

DiskItem DiskItem::make(std::string id, DiskCategory category, std::string title, std::string subtitle, int64_t bytes,
                        std::optional<Date> lastUsed, Safety safety, bool selectedByDefault,
                        std::vector<std::string> notes, Removal removal, std::optional<std::string> blockedReason,
                        std::optional<std::string> toolID) {
  DiskItem item;
  item.id = std::move(id);
  item.category = category;
  item.title = std::move(title);
  item.subtitle = std::move(subtitle);
  item.bytes = bytes;
  item.lastUsed = lastUsed;
  item.safety = safety;
  // A reason overrides the caller's choice. The test is whether one is present, as in canClean, so
  // even an empty text blocks the item.
  item.selectedByDefault = selectedByDefault && !blockedReason;
  item.notes = std::move(notes);
  item.removal = std::move(removal);
  item.blockedReason = std::move(blockedReason);
  item.toolID = std::move(toolID);
  item.scannedAt = std::chrono::system_clock::now();
  return item;
}

// Returns copies, so changing them leaves the report as it was; a category without items gives an
// empty list.
std::vector<DiskItem> DiskReport::itemsIn(DiskCategory category) const {
  std::vector<DiskItem> matching;
  for (const DiskItem& item : items) {
    if (item.category == category) matching.push_back(item);
  }
  return matching;
}

}  // namespace lanternwick
