#pragma once

// A listening process of the user's as one scan classified it: its ports, a
// short label, the agent and project it belongs to, whether it was left behind,
// and its CPU use since the scan before.

#include "LanternwickKit/System/ProcessRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// The coding agent a server belongs to.
struct AgentLink {
  std::string toolID;
  std::string toolName;
  std::optional<std::int32_t> pid;  // the agent process, when known
  bool isRunning = false;

  bool operator==(const AgentLink&) const = default;
};

// The git project of a working folder.
struct ProjectRef {
  std::string root;                       // the folder that holds ".git"
  std::string name;                       // the root's last component; for a linked worktree, the main repository's
  std::optional<std::string> worktreeOf;  // for a linked worktree, the main repository folder's name

  bool operator==(const ProjectRef&) const = default;
};

struct DevServer {
  // In sort order: the two left-behind states first.
  enum class Status {
    orphaned,    // its agent is known through the agent's variables and no longer runs
    detached,    // no agent; the terminal that started it has gone; a known server program
    running,     // everything else that is not protected
    protected_,  // on a protected list: never stopped
  };

  ProcessRecord process;
  std::vector<std::int64_t> ports;  // distinct, ascending
  std::string command;
  std::optional<ProjectRef> project;
  std::optional<AgentLink> agent;
  Status status = Status::running;
  std::optional<double> cpuPercent;  // percent of one core
  bool isDevServer = false;
  // Processes below it that hold the same listening sockets (a reloader's
  // worker, a master's forked workers): one server, stopped with it.
  std::vector<ProcessIdentity> sharers;
  // For a listener that is no dev server: the icon of the installed app its
  // program belongs to (a desktop entry's Icon), when the scan found one.
  std::optional<std::string> appIcon;

  // Pid plus start time: the same while the process lives.
  ProcessIdentity id() const { return ProcessIdentity::of(process); }

  bool isLeftBehind() const { return status == Status::orphaned || status == Status::detached; }

  // "http://localhost:" and the lowest port; none without ports.
  std::optional<std::string> url() const;

  bool operator==(const DevServer&) const = default;
};

constexpr auto textTable(DevServer::Status) {
  return enumTexts<DevServer::Status>({
      {DevServer::Status::orphaned, "orphaned"},
      {DevServer::Status::detached, "detached"},
      {DevServer::Status::running, "running"},
      {DevServer::Status::protected_, "protected"},
  });
}

constexpr auto jsonFields(std::type_identity<AgentLink>) {
  return std::tuple{requiredKey("toolID", &AgentLink::toolID), requiredKey("toolName", &AgentLink::toolName),
                    optionalCodedKey<ProcessIDCoding>("pid", &AgentLink::pid),
                    keyOrEmpty("isRunning", &AgentLink::isRunning)};
}

constexpr auto jsonFields(std::type_identity<ProjectRef>) {
  return std::tuple{requiredKey("root", &ProjectRef::root), requiredKey("name", &ProjectRef::name),
                    optionalKey("worktreeOf", &ProjectRef::worktreeOf)};
}

constexpr auto jsonFields(std::type_identity<DevServer>) {
  return std::tuple{
      requiredKey("process", &DevServer::process),       keyOrEmpty("ports", &DevServer::ports),
      keyOrEmpty("command", &DevServer::command),        optionalKey("project", &DevServer::project),
      optionalKey("agent", &DevServer::agent),           requiredKey("status", &DevServer::status),
      optionalKey("cpuPercent", &DevServer::cpuPercent), keyOrEmpty("isDevServer", &DevServer::isDevServer),
      keyOrEmpty("sharers", &DevServer::sharers),        optionalKey("appIcon", &DevServer::appIcon)};
}

}  // namespace lanternwick
