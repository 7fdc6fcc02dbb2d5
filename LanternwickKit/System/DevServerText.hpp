#pragma once

// The two texts every view shows for a server: its one-line status and the
// sentence a screen reader speaks. The server row and the panel's entries
// both use these, so a server reads alike wherever it appears. Not
// translated.

#include "LanternwickKit/System/DevServer.hpp"

#include <string>

namespace lanternwick {

// Who started the server, whether it was left behind and why, or that it is
// protected: "Started by Claude Code", "Left behind: the terminal that
// started it closed".
std::string statusText(const DevServer& server);

// Ports, command, project name (without any worktree mark) and status:
// "Port 3000, npm run dev, shop. Started by Claude Code."
std::string accessibilityDescription(const DevServer& server);

}  // namespace lanternwick
