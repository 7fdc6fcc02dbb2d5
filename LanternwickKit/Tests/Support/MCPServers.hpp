#pragma once

// Server definitions for the tests of the MCP check and copy.

#include "LanternwickKit/Config/MCPDefinition.hpp"

#include <map>
#include <string>
#include <vector>

namespace lanternwick {

// A server started as a local command.
inline MCPDefinition localServer(std::string command, std::vector<std::string> args = {},
                                 std::map<std::string, std::string> env = {}) {
  MCPDefinition definition;
  definition.command = std::move(command);
  definition.args = std::move(args);
  definition.env = std::move(env);
  return definition;
}

// A server reached at an address.
inline MCPDefinition remoteServer(std::string url, std::map<std::string, std::string> headers = {}) {
  MCPDefinition definition;
  definition.url = std::move(url);
  definition.headers = std::move(headers);
  return definition;
}

}  // namespace lanternwick
