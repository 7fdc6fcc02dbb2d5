#pragma once

// One supported agent tool as the rule pack describes it: where its
// configuration and data live, how to learn its version, how to recognise its
// processes and session status files, where its configuration lists MCP
// servers and hooks, and what changed from one version to the next.
//
// Optional lists stay absent when the pack leaves them out; readers that take
// an absent list as empty do so themselves.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/RulePack/FileFormat.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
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

constexpr auto textTable(PathKind) {
  return enumTexts<PathKind>({
      {PathKind::settings, "settings"},
      {PathKind::mcp, "mcp"},
      {PathKind::instructions, "instructions"},
      {PathKind::hooks, "hooks"},
      {PathKind::skills, "skills"},
      {PathKind::agents, "agents"},
      {PathKind::rules, "rules"},
      {PathKind::commands, "commands"},
      {PathKind::appState, "appState"},
      {PathKind::plugins, "plugins"},
      {PathKind::transcripts, "transcripts"},
      {PathKind::sessions, "sessions"},
      {PathKind::worktrees, "worktrees"},
      {PathKind::logs, "logs"},
  });
}

// Where a path lives: under the home folder ("~..."), inside each project
// ("{project}..."), or anywhere else.
enum class PathScope { global, project, managed };

constexpr auto textTable(PathScope) {
  return enumTexts<PathScope>(
      {{PathScope::global, "global"}, {PathScope::project, "project"}, {PathScope::managed, "managed"}});
}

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
  static std::vector<ReleaseNote> between(const std::vector<ReleaseNote>& notes, const std::optional<SemVer>& earlier,
                                          const SemVer& later);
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

constexpr auto jsonFields(std::type_identity<PathSpec>) {
  return std::tuple{
      requiredKey("id", &PathSpec::id),
      requiredKey("path", &PathSpec::path),
      requiredKey("kind", &PathSpec::kind),
      requiredKey("scope", &PathSpec::scope),
      optionalKey("format", &PathSpec::format),
      optionalKey("note", &PathSpec::note),
      optionalKey("source", &PathSpec::source),
      optionalKey("sampleFiles", &PathSpec::sampleFiles),
      optionalKey("cwdPattern", &PathSpec::cwdPattern),
      optionalKey("companionFolder", &PathSpec::companionFolder),
  };
}

constexpr auto jsonFields(std::type_identity<VersionProbeSpec>) {
  return std::tuple{
      optionalKey("commands", &VersionProbeSpec::commands),
      optionalKey("appBundles", &VersionProbeSpec::appBundles),
      optionalKey("pattern", &VersionProbeSpec::pattern),
  };
}

constexpr auto jsonFields(std::type_identity<SessionStatusSpec>) {
  return std::tuple{
      requiredKey("path", &SessionStatusSpec::path),
      optionalKey("pidKey", &SessionStatusSpec::pidKey),
      requiredKey("statusKey", &SessionStatusSpec::statusKey),
      optionalKey("updatedKey", &SessionStatusSpec::updatedKey),
      requiredKey("working", &SessionStatusSpec::working),
      requiredKey("needsYou", &SessionStatusSpec::needsYou),
      requiredKey("finished", &SessionStatusSpec::finished),
      optionalKey("helper", &SessionStatusSpec::helper),
      optionalKey("note", &SessionStatusSpec::note),
      optionalKey("source", &SessionStatusSpec::source),
  };
}

constexpr auto jsonFields(std::type_identity<ProcessMatchSpec>) {
  return std::tuple{
      optionalKey("names", &ProcessMatchSpec::names),
      optionalKey("pathPrefixes", &ProcessMatchSpec::pathPrefixes),
      optionalKey("argumentContains", &ProcessMatchSpec::argumentContains),
      optionalKey("environment", &ProcessMatchSpec::environment),
      optionalKey("pidVariable", &ProcessMatchSpec::pidVariable),
      optionalKey("helperCommands", &ProcessMatchSpec::helperCommands),
      optionalKey("statusFile", &ProcessMatchSpec::statusFile),
  };
}

constexpr auto jsonFields(std::type_identity<InventorySpec>) {
  return std::tuple{
      optionalKey("mcpServers", &InventorySpec::mcpServers),
      optionalKey("hookEvents", &InventorySpec::hookEvents),
      optionalKey("hookCommands", &InventorySpec::hookCommands),
  };
}

constexpr auto jsonFields(std::type_identity<ReleaseNote>) {
  return std::tuple{
      requiredKey("version", &ReleaseNote::version),
      requiredKey("notes", &ReleaseNote::notes),
      optionalKey("source", &ReleaseNote::source),
  };
}

constexpr auto jsonFields(std::type_identity<ToolSpec>) {
  return std::tuple{
      requiredKey("id", &ToolSpec::id),
      requiredKey("name", &ToolSpec::name),
      optionalKey("docs", &ToolSpec::docs),
      optionalKey("versionProbe", &ToolSpec::versionProbe),
      optionalKey("process", &ToolSpec::process),
      requiredKey("hookEvents", &ToolSpec::hookEvents),
      optionalKey("inventory", &ToolSpec::inventory),
      requiredKey("configFiles", &ToolSpec::configFiles),
      requiredKey("leftovers", &ToolSpec::leftovers),
      optionalKey("presence", &ToolSpec::presence),
      optionalKey("releaseNotes", &ToolSpec::releaseNotes),
  };
}

}  // namespace lanternwick
