#pragma once

// Opening a terminal window in a folder: the program `$TERMINAL` names (one
// program, never split into words), else the desktop's `x-terminal-emulator`,
// started detached with the folder as its working folder and no argument a
// terminal could read as a command. The folder's name comes from disk, so it
// is never part of a shell line.

#include <QProcessEnvironment>

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct TerminalCommand {
  std::string program;  // absolute
  std::vector<std::string> arguments;

  bool operator==(const TerminalCommand&) const = default;
};

// The terminal to run for the folder under `environment`, or none when no
// terminal program can be found.
std::optional<TerminalCommand> terminalCommand(const std::string& folder, const QProcessEnvironment& environment);

// Starts it; the failure sentence, or none.
std::optional<std::string> startTerminal(const std::string& folder, const QProcessEnvironment& environment);

}  // namespace lanternwick
