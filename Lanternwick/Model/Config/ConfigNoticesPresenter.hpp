#pragma once

// The notices above the findings: the banner of the last fixes, with its
// undo, and a card per recent agent tool update with the rule pack's notes
// on what changed in the tool's configuration.

#include "LanternwickKit/Attention/NotificationPolicy.hpp"
#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct RecentFixBannerLook {
  std::string title;    // "Fixed settings.json", "Fixed 3 files"
  std::string message;  // the undo's failure when there is one
  std::string undoTitle;
  bool undoEnabled = true;

  bool operator==(const RecentFixBannerLook&) const = default;
};

// None while there are no recent fixes.
std::optional<RecentFixBannerLook> presentRecentFixBanner(const std::vector<ConfigFixer::Applied>& fixes,
                                                          const std::optional<std::string>& undoError, bool undoing);

struct ReleaseNoteLook {
  std::string version;
  // The note's source, when it is an http or https address.
  std::optional<std::string> sourceURL;
  std::vector<std::string> entries;  // inline Markdown
  // The source link as a screen reader hears it: "Release notes of Codex 0.31.0".
  std::string sourceName;

  bool operator==(const ReleaseNoteLook&) const = default;
};

struct ToolUpdateCardLook {
  std::string id;  // the update's id
  std::string toolID;
  std::string headline;  // "Codex updated to 0.31.0"
  std::string detail;    // "From 0.29.1, 3d ago"
  std::vector<ReleaseNoteLook> notes;
  // Said when the pack has no notes for these versions.
  std::optional<std::string> noNotesText;

  bool operator==(const ToolUpdateCardLook&) const = default;
};

// No cards without a pack. `toolName` is the model's display name of a tool
// id; each card says how long before `now` its update was ("3d ago").
std::vector<ToolUpdateCardLook> presentToolUpdateCards(const std::optional<RulePack>& pack,
                                                       const std::vector<ToolUpdate>& updates,
                                                       const std::function<std::string(std::string_view)>& toolName,
                                                       Date now);

}  // namespace lanternwick
