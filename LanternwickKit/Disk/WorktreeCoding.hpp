#pragma once

// The worktree records as JSON, through the one field list both directions
// read: the screen kit's fixtures give a worktree scan in this form. Kept out
// of the records' own headers, which most of the program includes without
// needing JSON.

#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <tuple>
#include <type_traits>

namespace lanternwick {

// A status read from JSON is a whole link unless it says "isBroken".
constexpr auto jsonFields(std::type_identity<WorktreeStatus>) {
  return std::tuple{codedKey<PathCoding>("path", &WorktreeStatus::path),
                    optionalCodedKey<PathCoding>("repo", &WorktreeStatus::repo),
                    optionalKey("branch", &WorktreeStatus::branch),
                    optionalKey("head", &WorktreeStatus::head),
                    keyOrEmpty("changedFiles", &WorktreeStatus::changedFiles),
                    keyOrEmpty("isMerged", &WorktreeStatus::isMerged),
                    optionalCodedKey<ReferenceDateCoding>("lastActivity", &WorktreeStatus::lastActivity),
                    keyOrEmpty("isBroken", &WorktreeStatus::isBroken)};
}

constexpr auto jsonFields(std::type_identity<WorktreeInfo>) {
  return std::tuple{codedKey<PathCoding>("path", &WorktreeInfo::path),
                    requiredKey("toolID", &WorktreeInfo::toolID),
                    keyOrEmpty("toolName", &WorktreeInfo::toolName),
                    requiredKey("status", &WorktreeInfo::status),
                    optionalKey("base", &WorktreeInfo::base),
                    optionalKey("ahead", &WorktreeInfo::ahead),
                    optionalKey("behind", &WorktreeInfo::behind)};
}

}  // namespace lanternwick
