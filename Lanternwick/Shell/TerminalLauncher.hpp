#pragma once

// Opening a terminal window in a folder: the program `$TERMINAL` names (one
// program, never split into words), else `xdg-terminal-exec` (the desktop's
// chosen terminal), else Debian's `x-terminal-emulator`, else the first of
// the desktops' usual terminals: GNOME Terminal, Konsole, Xfce Terminal,
// kitty, Alacritty, foot, WezTerm, xterm. Each is found only in the absolute
// folders of the PATH given, started detached as argv with the folder as its
// working folder, and told the folder in its own option where it has one
// (one that hands the window to a server started elsewhere doesn't inherit
// the working folder), never with an argument it could read as a command.
// The folder's name comes from disk, so it is never part of a shell line.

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
