#include "LanternwickKit/System/PortAnalyzer.hpp"

#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "LanternwickKit/System/CommandLabel.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <limits>
#include <map>

namespace lanternwick {
namespace {

bool containsText(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool isNumericOrDot(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    char32_t codePoint = decodeUTF8(text, offset);
    if (codePoint != U'.' && !isNumber(codePoint)) return false;
  }
  return true;
}

// An optional sign, then decimal digits only, within the signed 32-bit range.
std::optional<std::int32_t> parsePid(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::vector<std::int64_t> distinctPorts(const std::vector<Listener>& listeners) {
  std::vector<std::int64_t> ports;
  for (const Listener& listener : listeners) ports.push_back(listener.port);
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

constexpr std::string_view shells[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "fish"};

// A shell running a command string ("sh -c 'vite'", "bash -lc ..."), as npm,
// make and agents start the commands they are given.
bool isShellRunningCommand(const ProcessRecord& process) {
  const std::string program =
      process.arguments.empty() ? std::string() : CommandLabel::lastComponent(process.arguments[0]);
  const bool isShell = std::any_of(std::begin(shells), std::end(shells), [&](std::string_view shell) {
    return process.name == shell || process.displayName() == shell || program == shell;
  });
  if (!isShell) return false;
  return std::any_of(process.arguments.begin() + (process.arguments.empty() ? 0 : 1), process.arguments.end(),
                     [](const std::string& argument) {
                       return argument.size() > 1 && argument[0] == '-' && argument[1] != '-' &&
                              argument.find('c') != std::string::npos;
                     });
}

}  // namespace

PortAnalyzer::PortAnalyzer(const RulePack& pack, std::set<std::int64_t> protectedPorts, std::string home,
                           ProjectResolver projectResolver)
    : pack_(pack),
      protectedPorts_(std::move(protectedPorts)),
      home_(std::move(home)),
      projectResolver_(std::move(projectResolver)) {
  for (const ToolSpec& tool : pack_.tools) {
    ToolMatcher matcher{&tool, {}};
    if (tool.process && tool.process->pathPrefixes) {
      for (const std::string& prefix : *tool.process->pathPrefixes) {
        matcher.pathPrefixes.push_back(prefix.starts_with("~/") ? home_ + prefix.substr(1) : prefix);
      }
    }
    matchers_.push_back(std::move(matcher));
  }
  for (const std::string& name : pack_.defaults.devServerProcesses) devServerProcesses_.push_back(lowercased(name));
}

std::set<std::string> PortAnalyzer::environmentKeys(const RulePack& pack) {
  std::set<std::string> keys;
  for (const ToolSpec& tool : pack.tools) {
    if (!tool.process) continue;
    if (tool.process->environment) keys.insert(tool.process->environment->begin(), tool.process->environment->end());
    if (tool.process->pidVariable) keys.insert(*tool.process->pidVariable);
  }
  return keys;
}

const ToolSpec* PortAnalyzer::matchingTool(const ProcessRecord& process) const {
  const std::string displayName = process.displayName();
  const std::optional<std::string> firstArgument =
      process.arguments.empty() ? std::nullopt : std::optional(CommandLabel::lastComponent(process.arguments.front()));
  for (const ToolMatcher& matcher : matchers_) {
    const std::optional<ProcessMatchSpec>& spec = matcher.tool->process;
    if (!spec) continue;
    if (spec->names) {
      const std::vector<std::string>& names = *spec->names;
      if (containsText(names, process.name) || containsText(names, displayName) ||
          (firstArgument && containsText(names, *firstArgument))) {
        return matcher.tool;
      }
    }
    if (spec->pathPrefixes && process.executablePath) {
      for (const std::string& prefix : matcher.pathPrefixes) {
        if (process.executablePath->starts_with(prefix)) return matcher.tool;
      }
    }
    if (spec->argumentContains) {
      for (const std::string& argument : process.arguments) {
        for (const std::string& text : *spec->argumentContains) {
          if (argument.find(text) != std::string::npos) return matcher.tool;
        }
      }
    }
  }
  return nullptr;
}

// An agent's commands run in the agent's terminal session, and a server they
// start with "nohup ... &" stays in it after its shell has gone and it has been
// handed to the first process. A live agent in that session, older than the
// server, is still the one using it: the session's leader when it is an agent,
// else the oldest agent among the session's processes.
const ProcessRecord* PortAnalyzer::sessionAgent(const ProcessRecord& process, const ProcessSnapshot& snapshot) const {
  if (process.sessionID <= 1) return nullptr;
  auto isAgent = [&](const ProcessRecord& candidate) {
    return candidate.pid != process.pid && candidate.sessionID == process.sessionID && candidate.uid == process.uid &&
           candidate.startTime <= process.startTime && matchingTool(candidate);
  };
  if (const ProcessRecord* leader = snapshot.find(process.sessionID); leader && isAgent(*leader)) return leader;
  const ProcessRecord* oldest = nullptr;
  for (const auto& [pid, candidate] : snapshot.processes) {
    if (isAgent(candidate) && (!oldest || candidate.startTime < oldest->startTime)) oldest = &candidate;
  }
  return oldest;
}

std::optional<AgentLink> PortAnalyzer::agentLink(const ProcessRecord& process, const ProcessSnapshot& snapshot) const {
  for (const ProcessRecord* ancestor : snapshot.ancestors(process)) {
    if (const ToolSpec* tool = matchingTool(*ancestor)) return AgentLink{tool->id, tool->name, ancestor->pid, true};
  }
  if (const ProcessRecord* agent = sessionAgent(process, snapshot)) {
    const ToolSpec* tool = matchingTool(*agent);
    return AgentLink{tool->id, tool->name, agent->pid, true};
  }

  for (const ToolSpec& tool : pack_.tools) {
    if (!tool.process || !tool.process->environment) continue;
    const bool hasVariable = std::any_of(tool.process->environment->begin(), tool.process->environment->end(),
                                         [&](const std::string& name) { return process.environment.contains(name); });
    if (!hasVariable) continue;

    AgentLink link{tool.id, tool.name, std::nullopt, false};
    if (tool.process->pidVariable) {
      auto value = process.environment.find(*tool.process->pidVariable);
      if (value != process.environment.end()) link.pid = parsePid(value->second);
    }
    if (link.pid) {
      // Only a live process of the same tool that is at least as old as the
      // server can be its agent; a newer one merely reused the pid.
      const ProcessRecord* agent = snapshot.find(*link.pid);
      const ToolSpec* agentTool = agent ? matchingTool(*agent) : nullptr;
      link.isRunning = agentTool && agentTool->id == tool.id && agent->startTime <= process.startTime;
    }
    return link;
  }
  return std::nullopt;
}

bool PortAnalyzer::isDevServerProgram(const ProcessRecord& process) const {
  const std::string name = lowercased(process.name);
  const std::string displayName = lowercased(process.displayName());
  for (const std::string& entry : devServerProcesses_) {
    if (name == entry || displayName == entry) return true;
    // An entry "python" also covers python3 and python3.12.
    if (displayName.starts_with(entry) && isNumericOrDot(std::string_view(displayName).substr(entry.size()))) {
      return true;
    }
  }
  return false;
}

// An ancestor that only passes the server on: a development-server program
// (the node running npm) or a shell running a command string.
bool PortAnalyzer::isLaunchStep(const ProcessRecord& ancestor) const {
  return isDevServerProgram(ancestor) || isShellRunningCommand(ancestor);
}

// The process that started the server's launch chain: "setsid nohup npm run
// dev &" leaves node (vite) under sh -c under node (npm), and only npm is
// handed to the first process when the terminal goes.
std::int32_t PortAnalyzer::launcherPid(const ProcessRecord& process, const ProcessSnapshot& snapshot) const {
  std::int32_t launcher = process.ppid;
  for (const ProcessRecord* ancestor : snapshot.ancestors(process)) {
    if (!isLaunchStep(*ancestor)) return ancestor->pid;
    launcher = ancestor->ppid;
  }
  return launcher;
}

bool PortAnalyzer::isProtected(const ProcessRecord& process, const std::vector<std::int64_t>& ports) const {
  if (std::any_of(ports.begin(), ports.end(), [&](std::int64_t port) { return protectedPorts_.contains(port); })) {
    return true;
  }
  const std::vector<std::string>& names = pack_.defaults.protectedProcesses;
  if (containsText(names, process.name) || containsText(names, process.displayName())) return true;
  if (process.executablePath && pack_.defaults.protectedPathPrefixes) {
    for (const std::string& prefix : *pack_.defaults.protectedPathPrefixes) {
      if (process.executablePath->starts_with(prefix)) return true;
    }
  }
  return false;
}

// The highest of the process's ancestors that holds one of its listening
// sockets (the same address and port), below any agent and within the user's
// processes: a socket is inherited down a chain, and the top of the chain is
// what keeps it open (a reloader restarts its worker).
const ProcessRecord* PortAnalyzer::socketHolderAbove(const ProcessRecord& process,
                                                     const ProcessSnapshot& snapshot) const {
  const ProcessRecord* holder = nullptr;
  for (const ProcessRecord* ancestor : snapshot.ancestors(process)) {
    if (ancestor->uid != process.uid || matchingTool(*ancestor)) break;
    const bool shares = std::any_of(process.listeners.begin(), process.listeners.end(), [&](const Listener& listener) {
      return std::find(ancestor->listeners.begin(), ancestor->listeners.end(), listener) != ancestor->listeners.end();
    });
    if (shares) holder = ancestor;
  }
  return holder;
}

std::vector<DevServer> PortAnalyzer::analyze(const ProcessSnapshot& snapshot, const ProcessSnapshot* previous) const {
  auto isListener = [&](const ProcessRecord& process) {
    // The agents' own processes are never development servers, even when they listen.
    return process.uid == snapshot.currentUID && !process.listeners.empty() && !matchingTool(process);
  };
  std::map<std::int32_t, std::vector<const ProcessRecord*>> sharersOf;
  std::set<std::int32_t> shared;
  for (const auto& [pid, process] : snapshot.processes) {
    if (!isListener(process)) continue;
    if (const ProcessRecord* holder = socketHolderAbove(process, snapshot)) {
      sharersOf[holder->pid].push_back(&process);
      shared.insert(pid);
    }
  }

  std::vector<DevServer> servers;
  for (const auto& [pid, process] : snapshot.processes) {
    if (!isListener(process) || shared.contains(pid)) continue;

    DevServer server;
    server.process = process;
    server.agent = agentLink(process, snapshot);
    if (process.cwd && projectResolver_) server.project = projectResolver_(*process.cwd);
    std::vector<Listener> listeners = process.listeners;
    if (auto found = sharersOf.find(pid); found != sharersOf.end()) {
      for (const ProcessRecord* sharer : found->second) {
        server.sharers.push_back(ProcessIdentity::of(*sharer));
        listeners.insert(listeners.end(), sharer->listeners.begin(), sharer->listeners.end());
      }
    }
    server.ports = distinctPorts(listeners);
    const bool isServerProgram = isDevServerProgram(process);
    server.isDevServer = isServerProgram || server.agent || server.project;
    // A service of the user's service manager was started on purpose: it is
    // never left behind, though its parent is the manager.
    const bool isService = process.serviceUnit.has_value();
    if (isProtected(process, server.ports)) {
      server.status = DevServer::Status::protected_;
    } else if (server.agent) {
      server.status = server.agent->isRunning || isService ? DevServer::Status::running : DevServer::Status::orphaned;
    } else if (!isService && isServerProgram && snapshot.isSystemFirstProcess(launcherPid(process, snapshot))) {
      server.status = DevServer::Status::detached;
    } else {
      server.status = DevServer::Status::running;
    }
    server.command = CommandLabel::label(process);
    server.cpuPercent = cpuPercent(process, snapshot.takenAt, previous);
    servers.push_back(std::move(server));
  }
  std::sort(servers.begin(), servers.end(), serverOrder);
  return servers;
}

std::optional<double> cpuPercent(const ProcessRecord& now, Date takenAt, const ProcessSnapshot* previous) {
  if (!previous) return std::nullopt;
  const ProcessRecord* before = previous->find(now.pid);
  if (!before || before->startTime != now.startTime) return std::nullopt;
  if (!before->cpuTimeNanos || !now.cpuTimeNanos || *now.cpuTimeNanos < *before->cpuTimeNanos) return std::nullopt;
  const double interval = std::chrono::duration<double>(takenAt - previous->takenAt).count();
  if (interval <= 0.05) return std::nullopt;
  return static_cast<double>(*now.cpuTimeNanos - *before->cpuTimeNanos) / 1e9 / interval * 100.0;
}

bool serverOrder(const DevServer& a, const DevServer& b) {
  if (a.isDevServer != b.isDevServer) return a.isDevServer;
  if (a.isLeftBehind() != b.isLeftBehind()) return a.isLeftBehind();
  const std::string_view keyA = a.project ? std::string_view(a.project->name) : "~";
  const std::string_view keyB = b.project ? std::string_view(b.project->name) : "~";
  if (keyA != keyB) {
    std::weak_ordering order = localizedStandardCompare(keyA, keyB);
    if (order != 0) return order < 0;
  }
  // Names that collate alike have no order of their own, so the lowest port
  // decides for them as for equal names; that keeps the order a strict weak one.
  const std::int64_t portA = a.ports.empty() ? 0 : a.ports.front();
  const std::int64_t portB = b.ports.empty() ? 0 : b.ports.front();
  return portA < portB;
}

}  // namespace lanternwick
