#pragma once

// One running container as the container tool lists it: its ports published
// on this machine and inside the container, when it was created, and the
// Compose project it belongs to.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct Container {
  std::string id;  // as the list command prints it
  std::string name;
  std::string image;
  std::vector<int64_t> hostPorts;       // published on this machine, first seen first, each once
  std::vector<int64_t> containerPorts;  // inside the container, first seen first, each once
  std::optional<std::chrono::system_clock::time_point> startedAt;  // when it was created
  std::optional<std::string> projectFolder;   // the Compose project's working folder
  std::optional<std::string> composeProject;  // the Compose project's name
  bool isProtected = false;  // one of its ports is protected: it is never stopped

  bool operator==(const Container&) const = default;

  // The first 12 characters of the id, the form the tool shows.
  std::string shortID() const { return id.substr(0, 12); }
};

}  // namespace lanternwick
