#pragma once

// One reclaimable leftover on disk (`DiskItem`), how it leaves the disk
// (`Removal`), the check the cleanup makes right before acting
// (`InUseCheck`), and the result of one scan (`DiskReport`). The scan and its
// finders make items; the cleanup carries them out; the screens show them.

#include "LanternwickKit/Disk/DiskCategory.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lanternwick {

// One Python environment a tool keeps in a package cache and names through a
// symbolic link.
struct CachedEnvironment {
  std::string link;                // the symbolic link that names the environment
  std::string folder;              // the absolute path the link points to
  std::vector<std::string> tools;  // top-level packages installed, ascending
  Date created{};                  // the link's modification time

  bool operator==(const CachedEnvironment&) const = default;
};

// How an item leaves the disk.
struct Removal {
  // Every path goes to the Trash.
  struct Trash {
    std::vector<std::string> paths;
    bool operator==(const Trash&) const = default;
  };
  // The worktree is removed with git, run in `repo`; nothing goes to the Trash.
  struct GitWorktree {
    std::string path;
    std::string repo;
    bool operator==(const GitWorktree&) const = default;
  };
  // The worktree folder (one with changes) goes to the Trash.
  struct TrashWorktree {
    std::string path;
    std::string repo;
    bool operator==(const TrashWorktree&) const = default;
  };
  // The tool's own clean command, program first; nothing goes to the Trash.
  struct Command {
    std::vector<std::string> arguments;
    bool operator==(const Command&) const = default;
  };
  // Each environment's link and folder go to the Trash.
  struct TrashEnvironments {
    std::vector<CachedEnvironment> environments;
    bool operator==(const TrashEnvironments&) const = default;
  };

  std::variant<Trash, GitWorktree, TrashWorktree, Command, TrashEnvironments> kind;

  static Removal trash(std::vector<std::string> paths) { return {Trash{std::move(paths)}}; }
  static Removal gitWorktree(std::string path, std::string repo) {
    return {GitWorktree{std::move(path), std::move(repo)}};
  }
  static Removal trashWorktree(std::string path, std::string repo) {
    return {TrashWorktree{std::move(path), std::move(repo)}};
  }
  static Removal command(std::vector<std::string> arguments) { return {Command{std::move(arguments)}}; }
  static Removal trashEnvironments(std::vector<CachedEnvironment> environments) {
    return {TrashEnvironments{std::move(environments)}};
  }

  // The paths the removal touches, which the never-touch rules check before
  // anything happens: the Trash list as given; a worktree's path; nothing for
  // a command; each environment's link, then its folder.
  std::vector<std::string> paths() const;

  // True when nothing goes to the Trash (git or a command), so the item
  // cannot be put back.
  bool isPermanent() const;
  // True for the three cases that move things to the Trash.
  bool goesToTrash() const { return !isPermanent(); }

  bool operator==(const Removal&) const = default;
};

// Run the simulator tool's device listing right before removal, and leave the
// item alone while a device of `runtime` runs.
struct BootedSimulatorCheck {
  std::string runtime;                      // the runtime's type identifier
  std::vector<std::string> devicesCommand;  // program first

  bool operator==(const BootedSimulatorCheck&) const = default;
};
using InUseCheck = std::variant<BootedSimulatorCheck>;

struct DiskItem {
  // How much thought an item needs before it goes; ordered safe < review < risky.
  enum class Safety : int { safe = 0, review = 1, risky = 2 };
  // The safety a stored integer stands for; none for any other integer.
  static std::optional<Safety> safetyFromValue(int64_t value);

  std::string id;  // unique within a report, and the item's identity for selection
  DiskCategory category = DiskCategory::worktrees;
  std::string title;
  std::string subtitle;
  int64_t bytes = 0;
  std::optional<Date> lastUsed;
  Safety safety = Safety::safe;
  // Starts out ticked for cleanup; never set on a blocked item.
  bool selectedByDefault = false;
  std::vector<std::string> notes;
  Removal removal;
  std::optional<std::string> blockedReason;  // why the item cannot be cleaned
  std::optional<std::string> toolID;
  std::vector<std::string> blockingProcesses;  // programs that must not run during cleanup
  std::optional<std::string> busyNote;         // said instead of the standard refusal
  Date scannedAt{};
  std::optional<InUseCheck> inUseCheck;

  // The creators' way to make an item: a blocked item is never selected by
  // default, and the item is stamped with the current time; the remaining
  // fields start empty.
  static DiskItem make(std::string id, DiskCategory category, std::string title, std::string subtitle, int64_t bytes,
                       std::optional<Date> lastUsed, Safety safety, bool selectedByDefault,
                       std::vector<std::string> notes, Removal removal, std::optional<std::string> blockedReason,
                       std::optional<std::string> toolID);

  bool canClean() const { return !blockedReason.has_value(); }
  bool isPermanent() const { return removal.isPermanent(); }

  bool operator==(const DiskItem&) const = default;
};

struct DiskReport {
  std::vector<DiskItem> items;  // in the scan's order
  Date finishedAt{};
  double duration = 0;  // seconds

  // The items of one category, in report order.
  std::vector<DiskItem> itemsIn(DiskCategory category) const;
};

}  // namespace lanternwick

// Equal items hash alike; the hash reads the fields that tell items apart.
template <>
struct std::hash<lanternwick::DiskItem> {
  std::size_t operator()(const lanternwick::DiskItem& item) const noexcept {
    std::size_t seed = std::hash<std::string>{}(item.id);
    auto combine = [&seed](std::size_t value) {
      seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<int>{}(static_cast<int>(item.category)));
    combine(std::hash<int64_t>{}(item.bytes));
    combine(item.removal.kind.index());
    return seed;
  }
};
