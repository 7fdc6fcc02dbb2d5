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

// One path that went to the Trash.
struct TrashedPath {
  std::string original;  // where it was
  std::string trashed;   // where it lies in the Trash
  // For a worktree: the repository and the branch it had checked out, which
  // go with the worktree's record when the cleanup prunes it; none for
  // anything else.
  std::optional<std::string> worktreeRepository = std::nullopt;
  std::optional<std::string> worktreeBranch = std::nullopt;

  bool operator==(const TrashedPath&) const = default;
};

constexpr auto jsonFields(std::type_identity<TrashedPath>) {
  return std::tuple{codedKey<PathCoding>("original", &TrashedPath::original),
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
