#pragma once

// Lists the running containers with the rule pack's container commands and
// stops one of them after checking that it still runs.
//
// The list command prints one line per container with up to seven
// tab-separated fields: id, name, image, ports ("0.0.0.0:8080->80/tcp, ..."),
// creation time, the Compose project's folder and the Compose project's name.
// A machine with the client but no engine (or no permission to reach it)
// simply has no list; without an engine answering on its socket the Docker
// client isn't even started (a machine with the client and no engine, or
// with the socket file a stopped engine left, would otherwise start it at
// every servers' refresh), and it is asked again once an engine answers.
//
// Both operations block while their commands run: call them from background
// tasks. A scanner keeps nothing between calls.

#include "LanternwickKit/System/Container.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class ContainerScanner {
 public:
  // `facts` locates the container tool and gives it its PATH; it must outlive the scanner.
  ContainerScanner(ContainerSpec spec, const SystemFacts& facts, const std::vector<int64_t>& protectedPorts);

  // The running containers in the order the tool lists them (possibly none);
  // nothing when the tool is missing, cannot be started, fails or times out.
  std::optional<std::vector<Container>> scan() const;

  // Nothing when the container was stopped; otherwise the one sentence to
  // show. A container with a protected port, or whose id is not the
  // hexadecimal id the tool prints, is refused without running any command.
  std::optional<std::string> stop(const Container& container) const;

  // Runs an argument vector whose first element is looked up on the PATH
  // folders, with the app's environment and that PATH; nothing when the
  // vector is empty or the program cannot be found or started.
  std::optional<ProcessRunner::Output> runCommand(const std::vector<std::string>& command, double timeLimit) const;

  // Whether a Docker engine may answer the client: DOCKER_HOST names one (a
  // unix socket something listens on, or any other kind of address),
  // DOCKER_CONTEXT or the client's settings in `home` choose a context, or
  // something listens on one of the usual sockets: `systemSockets`, the
  // rootless engine's in XDG_RUNTIME_DIR, Docker Desktop's in the home folder.
  static bool dockerEngineMayAnswer(const ProcessRunner::Environment& environment, const std::string& home,
                                    const std::vector<std::string>& systemSockets = {"/run/docker.sock",
                                                                                     "/var/run/docker.sock"});

  // The containers of a list command's output; lines that don't give one are
  // skipped. `dateFormat` is an ICU date pattern, "yyyy-MM-dd HH:mm:ss Z" when absent.
  static std::vector<Container> parse(std::string_view text, const std::optional<std::string>& dateFormat,
                                      const std::set<int64_t>& protectedPorts);

  struct Ports {
    std::vector<int64_t> host;
    std::vector<int64_t> container;

    bool operator==(const Ports&) const = default;
  };

  // The host and container ports of a ports text such as
  // "0.0.0.0:8080->80/tcp, [::]:8080->80/tcp, 9000/tcp".
  static Ports parsePorts(std::string_view text);

  // Only these reach a check or stop command: ids the tool itself prints.
  static bool isContainerID(std::string_view id);

  static constexpr double listTimeLimit = 5.0;
  static constexpr double checkTimeLimit = 5.0;
  static constexpr double stopTimeLimit = 30.0;
  static constexpr std::string_view defaultDateFormat = "yyyy-MM-dd HH:mm:ss Z";

 private:
  ContainerSpec spec_;
  const SystemFacts& facts_;
  std::set<int64_t> protectedPorts_;
};

}  // namespace lanternwick
