#pragma once

// What a cleanup did to one item: its outcome, and everything of it that went
// to the Trash (so that it can be put back).

#include "LanternwickKit/Disk/DiskItem.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// What a path that went to the Trash was right after the move, to tell it
// from whatever takes its place in the Trash later: the device and inode a
// rename keeps, and the modification time, which a reused inode number
// doesn't bring along.
struct TrashedIdentity {
  int64_t device = 0;
  int64_t inode = 0;
  int64_t modified = 0;  // nanoseconds since 1970

  // Of the entry at `path` itself (a link's own); none when nothing is there.
  static std::optional<TrashedIdentity> of(const std::string& path);

  bool operator==(const TrashedIdentity&) const = default;
};

constexpr auto jsonFields(std::type_identity<TrashedIdentity>) {
  return std::tuple{requiredKey("device", &TrashedIdentity::device), requiredKey("inode", &TrashedIdentity::inode),
                    requiredKey("modified", &TrashedIdentity::modified)};
}

// One path that went to the Trash.
struct TrashedPath {
  std::string original;  // where it was
  std::string trashed;   // where it lies in the Trash
  // For a worktree: the repository and the branch it had checked out, which
  // go with the worktree's record when the cleanup prunes it; none for
  // anything else.
  std::optional<std::string> worktreeRepository = std::nullopt;
  std::optional<std::string> worktreeBranch = std::nullopt;
  // None when the Trash didn't say where it put the path, and in entries
  // recorded before identities were kept.
  std::optional<TrashedIdentity> identity = std::nullopt;

  // The place in the Trash still holds what went there: the same identity,
  // or, with none recorded, anything at all.
  bool isStillTrashed() const;

  bool operator==(const TrashedPath&) const = default;
};

constexpr auto jsonFields(std::type_identity<TrashedPath>) {
  return std::tuple{optionalKey("identity", &TrashedPath::identity),
                    codedKey<PathCoding>("original", &TrashedPath::original),
                    codedKey<PathCoding>("trashed", &TrashedPath::trashed),
                    optionalCodedKey<PathCoding>("worktreeBranch", &TrashedPath::worktreeBranch),
                    optionalCodedKey<PathCoding>("worktreeRepository", &TrashedPath::worktreeRepository)};
}

struct CleanupResult {
  struct Outcome {
    enum class Kind { partly, skipped, failed, done };
    Kind kind = Kind::done;
    std::string text;  // what was left alone, why it was skipped, or the failure; empty for done

    static Outcome partly(std::string text) { return {Kind::partly, std::move(text)}; }
    static Outcome skipped(std::string text) { return {Kind::skipped, std::move(text)}; }
    static Outcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static Outcome done() { return {Kind::done, {}}; }

    // done and partly count as freed space.
    bool freesSpace() const { return kind == Kind::done || kind == Kind::partly; }

    // "done", or the case name with the text as a quoted JSON string in
    // parentheses: skipped("Needs your explicit confirmation").
    std::string logText() const;

    bool operator==(const Outcome&) const = default;
  };

  DiskItem item;  // as handed in
  Outcome outcome;
  std::vector<TrashedPath> moved;  // in the order they went; may be set on a failure too

  // True when the result freed space and is to be recorded: done or partly,
  // and, for a removal that goes to the Trash, something actually went (an
  // item whose paths had all vanished freed nothing).
  bool freedSpace() const;

  // The bytes of the results that freed space.
  static int64_t freedBytes(const std::vector<CleanupResult>& results);

  bool operator==(const CleanupResult&) const = default;
};

}  // namespace lanternwick
