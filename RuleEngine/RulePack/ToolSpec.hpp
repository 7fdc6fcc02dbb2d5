#pragma once

// One supported agent tool as the rule pack describes it: where its
// configuration and data live, how to learn its version, how to recognise its
// processes and session status files, where its configuration lists MCP
// servers and hooks, and what changed from one version to the next.
//
// Optional lists stay absent when the pack leaves them out; readers that take
// an absent list as empty do so themselves.

#include "RuleEngine/RulePack/FileFormat.hpp"
#include "RuleEngine/RulePack/JSONDecoding.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// What a tool path holds; the raw value is the case name.
enum class PathKind {
  settings,
  mcp,
  instructions,
  hooks,
  skills,
  agents,
  rules,
  commands,
  appState,
  plugins,
  transcripts,
  sessions,
  worktrees,
  logs,
};

std::string_view toText(PathKind kind);
std::optional<PathKind> pathKindFromText(std::string_view text);

// Where a path lives: under the home folder ("~..."), inside each project
// ("{project}..."), or anywhere else.
enum class PathScope { global, project, managed };

std::string_view toText(PathScope scope);
std::optional<PathScope> pathScopeFromText(std::string_view text);

struct PathSpec {
  std::string id;
  std::string path;  // "~" for the home folder, "{project}" for a project's root; may hold globs
  PathKind kind = PathKind::settings;
  PathScope scope = PathScope::global;
  std::optional<FileFormat> format;  // absent: told from each file's path
  std::optional<std::string> note;
  std::optional<std::string> source;
  std::optional<std::string> sampleFiles;  // a glob below the path for its data files
  std::optional<std::string> cwdPattern;   // a regex whose first group is a session's working folder
  std::optional<bool> companionFolder;

  bool operator==(const PathSpec&) const = default;
};

struct VersionProbeSpec {
  std::optional<std::vector<std::vector<std::string>>> commands;  // argument vectors, tried in order
  std::optional<std::vector<std::string>> appBundles;             // tried before the commands
  std::optional<std::string> pattern;                             // first group holds the version

  bool operator==(const VersionProbeSpec&) const = default;
};

struct SessionStatusSpec {
  std::string path;  // "{pid}" for the session's process id, "~" for the home folder
  std::optional<std::string> pidKey;
  std::string statusKey;
  std::optional<std::string> updatedKey;  // milliseconds since 1970
  std::vector<std::string> working;
  std::vector<std::string> needsYou;
  std::vector<std::string> finished;
  std::optional<std::vector<std::string>> helper;
  std::optional<std::string> note;
  std::optional<std::string> source;

  bool operator==(const SessionStatusSpec&) const = default;
};

struct ProcessMatchSpec {
  std::optional<std::vector<std::string>> names;
  std::optional<std::vector<std::string>> pathPrefixes;
  std::optional<std::vector<std::string>> argumentContains;
  std::optional<std::vector<std::string>> environment;
  std::optional<std::string> pidVariable;
  std::optional<std::vector<std::string>> helperCommands;
  std::optional<SessionStatusSpec> statusFile;

  bool operator==(const ProcessMatchSpec&) const = default;
};

// Selectors for the places a tool's configuration keeps MCP servers and hooks.
struct InventorySpec {
  std::optional<std::vector<std::string>> mcpServers;
  std::optional<std::vector<std::string>> hookEvents;
  std::optional<std::string> hookCommands;

  bool operator==(const InventorySpec&) const = default;
};

struct ReleaseNote {
  std::string version;  // as written in the pack
  std::vector<std::string> notes;
  std::optional<std::string> source;

  bool operator==(const ReleaseNote&) const = default;

  // The notes whose version lies after `earlier` and up to `later`, oldest
  // first (notes of equal versions in pack order). Nothing without an earlier
  // version; notes whose version does not parse are skipped.
  static std::vector<ReleaseNote> between(const std::vector<ReleaseNote>& notes,
                                          const std::optional<SemVer>& earlier, const SemVer& later);
};

struct ToolSpec {
  std::string id;
  std::string name;
  std::optional<std::string> docs;
  std::optional<VersionProbeSpec> versionProbe;
  std::optional<ProcessMatchSpec> process;
  std::vector<std::string> hookEvents;
  std::optional<InventorySpec> inventory;
  std::vector<PathSpec> configFiles;
  std::vector<PathSpec> leftovers;
  std::optional<std::vector<std::string>> presence;
  std::optional<std::vector<ReleaseNote>> releaseNotes;

  bool operator==(const ToolSpec&) const = default;
};

void decodeInto(const DecodingNode& node, PathKind& out);
void decodeInto(const DecodingNode& node, PathScope& out);
void decodeInto(const DecodingNode& node, PathSpec& out);
void decodeInto(const DecodingNode& node, VersionProbeSpec& out);
void decodeInto(const DecodingNode& node, SessionStatusSpec& out);
void decodeInto(const DecodingNode& node, ProcessMatchSpec& out);
void decodeInto(const DecodingNode& node, InventorySpec& out);
void decodeInto(const DecodingNode& node, ReleaseNote& out);
void decodeInto(const DecodingNode& node, ToolSpec& out);

Value encodeJSON(PathKind kind);
Value encodeJSON(PathScope scope);
Value encodeJSON(const PathSpec& path);
Value encodeJSON(const VersionProbeSpec& probe);
Value encodeJSON(const SessionStatusSpec& status);
Value encodeJSON(const ProcessMatchSpec& process);
Value encodeJSON(const InventorySpec& inventory);
Value encodeJSON(const ReleaseNote& note);
Value encodeJSON(const ToolSpec& tool);

}  // namespace lanternwick
