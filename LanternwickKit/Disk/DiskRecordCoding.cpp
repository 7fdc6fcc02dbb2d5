/*
 * Converts a Removal to and from JSON by way of StoredRemoval, a plain record with an optional
 * member for each kind. Decoding fills that record, checks that exactly one member is set and
 * builds the matching Removal. Encoding visits the variant, sets the one member and passes the
 * record on. Both directions share the field lists below, so each key is spelled once.
 */
#include "LanternwickKit/Disk/DiskRecordCoding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// One optional member per case, so the case's key decides which it is. In
// the program's namespace (not an unnamed one) so the JSON coding finds its
// field lists by argument-dependent lookup.
struct StoredRemoval {
  // Shared by both worktree cases, whose fields are the same; only the key they sit under tells a
  // git removal from a move to the Trash.
  struct Worktree {
    std::string path;
    std::string repo;
  };
  std::optional<std::vector<std::string>> trash;
  std::optional<Worktree> gitWorktree;
  std::optional<Worktree> trashWorktree;
  std::optional<std::vector<std::string>> command;
  std::optional<std::vector<CachedEnvironment>> trashEnvironments;
};

constexpr auto jsonFields(std::type_identity<StoredRemoval::Worktree>) {
  return std::tuple{codedKey<PathCoding>("path", &StoredRemoval::Worktree::path),
                    codedKey<PathCoding>("repo", &StoredRemoval::Worktree::repo)};
}

constexpr auto jsonFields(std::type_identity<StoredRemoval>) {
  // The trash list is coded as paths, while a command's arguments keep the ordinary coding for a
  // list of strings.
  return std::tuple{optionalCodedKey<PathListCoding>("trash", &StoredRemoval::trash),
                    optionalKey("gitWorktree", &StoredRemoval::gitWorktree),
                    optionalKey("trashWorktree", &StoredRemoval::trashWorktree),
                    optionalKey("command", &StoredRemoval::command),
                    optionalKey("trashEnvironments", &StoredRemoval::trashEnvironments)};
}

void decodeInto(const DecodingNode& node, Removal& out) {
  StoredRemoval stored;
  // Picks the overload for StoredRemoval, not this function again.
  decodeInto(node, stored);
  // Leaves `out` untouched and keeps the count below from adding a second failure to the first.
  if (node.failed()) return;
  // Each has_value() adds 0 or 1: an object with both trash and command gives 2, one with no known
  // key gives 0, and both are refused.
  const int cases = stored.trash.has_value() + stored.gitWorktree.has_value() + stored.trashWorktree.has_value() +
                    stored.command.has_value() + stored.trashEnvironments.has_value();
  if (cases != 1) {
    node.fail("expected exactly one of trash, gitWorktree, trashWorktree, command and trashEnvironments");
    return;
  }
  // Exactly one member is set by now, so just one of these assignments runs and their order
  // doesn't matter.
  if (stored.trash) out = Removal::trash(std::move(*stored.trash));
  if (stored.gitWorktree) out = Removal::gitWorktree(stored.gitWorktree->path, stored.gitWorktree->repo);
  if (stored.trashWorktree) out = Removal::trashWorktree(stored.trashWorktree->path, stored.trashWorktree->repo);
  if (stored.command) out = Removal::command(std::move(*stored.command));
  if (stored.trashEnvironments) out = Removal::trashEnvironments(std::move(*stored.trashEnvironments));
}

Value encodeJSON(const Removal& removal) {
  StoredRemoval stored;
  std::visit(
      [&stored](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        // Each instantiation keeps only the line for its own kind, so a new kind without a line
        // here would compile and be written with no case key, which decoding refuses.
        if constexpr (std::is_same_v<Kind, Removal::Trash>) stored.trash = kind.paths;
        if constexpr (std::is_same_v<Kind, Removal::GitWorktree>) stored.gitWorktree = {kind.path, kind.repo};
        if constexpr (std::is_same_v<Kind, Removal::TrashWorktree>) stored.trashWorktree = {kind.path, kind.repo};
        if constexpr (std::is_same_v<Kind, Removal::Command>) stored.command = kind.arguments;
        if constexpr (std::is_same_v<Kind, Removal::TrashEnvironments>) stored.trashEnvironments = kind.environments;
      },
      removal.kind);
  return encodeJSON(stored);
}

}  // namespace lanternwick
