#pragma once

// What the containers card shows: its header's count and, per container, the
// port chips, the detail line and whether it can be stopped.

#include "LanternwickKit/System/Container.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// "1 running in Docker", "3 running in Docker".
std::string containersDetail(std::size_t count);

struct ContainerRowLook {
  std::string id;
  std::string name;
  std::vector<std::string> portChips;  // the first four host ports
  bool isProtected = false;            // the lock, the "Protected" chip, no Stop
  std::string detail;                  // "node:20 · ~/code/shop · up 2h"
  std::string help;                    // why a protected container stays; empty otherwise

  bool operator==(const ContainerRowLook&) const = default;
};

inline constexpr const char* containerStopHelp =
    "Stops the container with docker stop. It isn't removed, so docker start brings it back.";

// `uptime` is the time since the container started, as the screen writes
// durations ("2h"); none without a start time.
ContainerRowLook presentContainerRow(const Container& container, const std::string& home,
                                     const std::optional<std::string>& uptime);

}  // namespace lanternwick
