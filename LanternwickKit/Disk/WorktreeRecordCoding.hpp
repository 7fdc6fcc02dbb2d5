#pragma once

// The worktree records as JSON, through the one field list both directions
// read: the screen kit's fixtures give scans and pull-request lookups in
// this form. Kept out of the records' own headers, which most of the program
// includes without needing JSON.

#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Disk/WorktreeScan.hpp"
#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"

#include <tuple>
#include <type_traits>

namespace lanternwick {

// An absent "isBroken" reads as false: a fixture names only a missing repository.
constexpr auto jsonFields(std::type_identity<WorktreeStatus>) {
  return std::tuple{codedKeyOrDefault<PathCoding>("path", &WorktreeStatus::path),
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
                    optionalKey("behind", &WorktreeInfo::behind),
                    optionalCodedKey<PathCoding>("unlistedIn", &WorktreeInfo::unlistedIn)};
}

constexpr auto jsonFields(std::type_identity<StaleWorktree>) {
  return std::tuple{codedKey<PathCoding>("path", &StaleWorktree::path),
                    codedKey<PathCoding>("repo", &StaleWorktree::repo), optionalKey("branch", &StaleWorktree::branch),
                    keyOrEmpty("reason", &StaleWorktree::reason)};
}

constexpr auto textTable(PullRequestLookup::Kind) {
  using Kind = PullRequestLookup::Kind;
  return enumTexts<Kind>({{Kind::found, "found"}, {Kind::unavailable, "unavailable"}, {Kind::notFound, "notFound"}});
}

// {"kind": "found", "pullRequest": {…}}, {"kind": "unavailable", "message": "…"}.
constexpr auto jsonFields(std::type_identity<PullRequestLookup>) {
  return std::tuple{requiredKey("kind", &PullRequestLookup::kind),
                    optionalKey("pullRequest", &PullRequestLookup::pullRequest),
                    keyOrEmpty("message", &PullRequestLookup::message)};
}

}  // namespace lanternwick
