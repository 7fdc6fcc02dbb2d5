#pragma once

// Copying one tool's setup of an MCP server to another tool: the plan of
// steps, worked out without touching anything. Claude Code and Codex are
// changed through their own "mcp" commands, Cursor by editing its
// "mcp.json". `MCPSyncRunner` carries a plan out after saving a copy of every
// file it touches.

#include "LanternwickKit/Config/JSONValue.hpp"
#include "LanternwickKit/Config/MCPDefinition.hpp"

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace lanternwick {

struct MCPSyncError {
  std::string message;  // one sentence

  bool operator==(const MCPSyncError&) const = default;
};

struct MCPSyncPlan {
  // Runs a command found on the PATH folders: the first argument is its name.
  struct Run {
    std::vector<std::string> arguments;
    std::optional<std::string> cwd;
    bool mayFail = false;  // a failure doesn't stop the run

    bool operator==(const Run&) const = default;
  };

  // Sets the server's entry in a JSON file's "mcpServers" object.
  struct SetJSON {
    std::string path;
    std::string name;
    JSONValue::Object value;

    bool operator==(const SetJSON&) const = default;
  };

  using Step = std::variant<Run, SetJSON>;

  // Where the target tool already lists a server of that name.
  struct Existing {
    std::string path;
    std::optional<std::string> project;  // the project section it is under, for a global file
    // The project folder its file was found in, for a project's own file.
    std::optional<std::string> foundIn;

    bool operator==(const Existing&) const = default;
  };

  std::string target;                // the target tool's id
  std::vector<Step> steps;           // carried out in order
  std::vector<std::string> touches;  // files the steps change: each is saved first
  // The project folder the target's file was found in; a project file
  // outside it has its project told from its path. A project's file is read,
  // saved and written through its project folder reached from the home
  // folder without following a link, never through the path's own folders.
  std::optional<std::string> projectRoot;

  bool operator==(const MCPSyncPlan&) const = default;

  // The tools a server can be copied to: "claude-code", "codex", "cursor".
  static const std::set<std::string>& supportedTools();
  // The command a copy to `target` runs ("claude", "codex"); none for a
  // tool whose file is edited in place.
  static std::optional<std::string> commandFor(std::string_view target);

  // The plan that gives `target` the server `name` as `definition` sets it
  // up, or the one sentence saying why it can't be done. `existing` is the
  // target's own entry for that name, when it has one.
  [[nodiscard]] static std::expected<MCPSyncPlan, MCPSyncError> make(const std::string& name,
                                                                     const MCPDefinition& definition,
                                                                     const std::string& target,
                                                                     const std::optional<Existing>& existing,
                                                                     const std::string& home);

  // The entry as each tool writes it, variable references in its own form:
  // "${NAME}" for Claude Code, "${env:NAME}" for Cursor.
  static JSONValue::Object claudeCodeEntry(const MCPDefinition& definition);
  static JSONValue::Object cursorEntry(const MCPDefinition& definition);

  // The option of Codex's "mcp add" that names a remote server's address.
  static constexpr std::string_view codexURLOption = "--url";
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::MCPSyncPlan> {
  std::size_t operator()(const lanternwick::MCPSyncPlan& plan) const noexcept;
};
