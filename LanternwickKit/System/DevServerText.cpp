/*
 * Composes both texts from the DevServer alone, reading fields and calling out only to make names
 * fit to display. The spoken sentence ends with the status line, so rewording a status changes
 * both.
 */
#include "LanternwickKit/System/DevServerText.hpp"

#include "RuleEngine/Text/DisplayText.hpp"

namespace lanternwick {

std::string statusText(const DevServer& server) {
  switch (server.status) {
    case DevServer::Status::orphaned:
      // Without an agent this reads "Left behind: its agent session ended".
      return "Left behind: its " + (server.agent ? server.agent->toolName : std::string("agent")) + " session ended";
    case DevServer::Status::detached: return "Left behind: the terminal that started it closed";
    case DevServer::Status::running:
      return server.agent ? "Started by " + server.agent->toolName : "Not started by an agent";
    case DevServer::Status::protected_: return "On your protected list";
  }
  // Reached only by a value outside the cases above; leaving out a default label lets compilers
  // warn about an unhandled status.
  return {};
}

std::string accessibilityDescription(const DevServer& server) {
  std::string text = server.ports.size() == 1 ? "Port " : "Ports ";
  for (std::size_t index = 0; index < server.ports.size(); ++index) {
    if (index > 0) text += ", ";
    text += std::to_string(server.ports[index]);  // never grouped, whatever the locale
  }
  text += ", " + displaySafeText(server.command) + ", ";
  text += server.project ? displaySafeText(server.project->name) : "no project";
  text += ". " + statusText(server) + ".";
  return text;
}

}  // namespace lanternwick
