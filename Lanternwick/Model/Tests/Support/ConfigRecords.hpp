#pragma once

// Small config records the config and inventory tests build their reports
// from: a pack tool, a checked file and an MCP server entry.

#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "LanternwickKit/Config/Inventory.hpp"
#include "RuleEngine/RulePack/ToolSpec.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick::records {

inline ToolSpec tool(std::string id, std::string name) {
  ToolSpec made;
  made.id = std::move(id);
  made.name = std::move(name);
  return made;
}

inline DiscoveredFile file(std::string path, std::vector<std::string> tools, PathKind kind = PathKind::settings,
                           FileFormat format = FileFormat::json) {
  DiscoveredFile made;
  made.path = std::move(path);
  made.tools = std::move(tools);
  made.kind = kind;
  made.format = format;
  return made;
}

// A local server started by `command` (a URL makes it remote), set up in the
// user's own file unless another path is given.
inline Inventory::MCPServer entry(std::string name, std::string tool, std::string command,
                                  std::optional<std::string> project = std::nullopt,
                                  std::string path = "/home/u/.claude.json") {
  Inventory::MCPServer server;
  server.name = std::move(name);
  server.tool = std::move(tool);
  server.target = command;
  server.path = std::move(path);
  server.project = std::move(project);
  // A file inside its project is one of the project's own, as discovery finds
  // them; "/home/u/.claude.json" with a project is a per-project section.
  server.fromProjectFile = server.project && isSameOrInside(server.path, *server.project);
  server.definition.command = std::move(command);
  return server;
}

}  // namespace lanternwick::records
