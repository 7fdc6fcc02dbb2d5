#pragma once

// The actions another program can ask of the running app (the command line's
// "lanternwick open|status|stop-left-behind", through the app's session-bus
// object): open a screen, the one-line status, stopping the servers left
// behind. Each answers with the text the command prints.

#include "Lanternwick/Model/Section.hpp"

#include <QFuture>

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class AppModel;

// The screens "open" takes: every section but the settings.
std::optional<Section> screenFromText(std::string_view text);

// Selects the named screen ("" for the overview); an unknown name leaves the
// selection as it was, and the shell just shows the main window.
void openScreen(AppModel& model, std::string_view screen);

// The status line.
std::string statusText(const AppModel& model);

// Refreshes the servers, then stops the ones left behind that aren't
// protected, one after another: "Stopped 3 servers.", or "No servers were
// left behind.". A stop that fails still counts (the model reports it).
QFuture<std::string> stopLeftBehindServers(AppModel& model);

// What the command prints and its exit status. `answer` is the app's, none
// when no instance was reached.
struct CommandReply {
  std::string text;
  int exitStatus = 0;

  bool operator==(const CommandReply&) const = default;
};
CommandReply commandReply(const std::optional<std::string>& answer);

inline constexpr std::string_view notRunningSentence = "Lanternwick isn't running.";

}  // namespace lanternwick
