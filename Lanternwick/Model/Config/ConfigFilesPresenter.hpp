#pragma once

// What the Files kind of the inventory lists: every file (never a folder) the
// last check found, in one section per tool of the pack, each row naming its
// kind and the other tools that read the same file. A file shows in the
// section of every pack tool that reads it, so a section's count is its own,
// not the report's.

#include "LanternwickKit/Config/Doctor.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The design system's symbol of a file kind ("gearshape", "server.rack").
std::string_view pathKindSymbol(PathKind kind);
// What a file of the kind is, as a row names it ("Settings", "Skill").
std::string_view pathKindLabel(PathKind kind);

struct ConfigFileRow {
  std::string path;       // the file's, and the row's identity in its section
  std::string shownPath;  // under the home folder with "~"
  std::string symbol;
  std::string applicability;  // "MCP servers, shared with Codex, Cursor"
  // Its open button as a screen reader hears it, with the section's tool, as
  // a shared file has a row under each: "Open ~/AGENTS.md in your editor, as
  // Codex's".
  std::string openName;

  bool operator==(const ConfigFileRow&) const = default;
};

struct ConfigFileSection {
  std::string toolID;               // the section's identity
  std::string title;                // the tool's name in the pack
  std::string countText;            // "1 file", "2 files"
  std::vector<ConfigFileRow> rows;  // in the report's order

  bool operator==(const ConfigFileSection&) const = default;
};

struct ConfigFilesLook {
  std::vector<ConfigFileSection> sections;  // in the pack's tool order; none: the empty state shows
  std::string emptyTitle;                   // "No config files found", or "No matches" while searching
  std::string emptyMessage;

  bool operator==(const ConfigFilesLook&) const = default;
};

// `search` is matched against the full path as typed (not trimmed);
// `toolName` is the model's display name of a tool id.
ConfigFilesLook presentConfigFiles(const std::optional<DoctorReport>& report, const std::optional<RulePack>& pack,
                                   std::string_view search, std::string_view home,
                                   const std::function<std::string(std::string_view)>& toolName);

}  // namespace lanternwick
