#pragma once

// One running container as the container tool lists it: its ports published
// on this machine and inside the container, when it was created, and the
// Compose project it belongs to.

#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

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
  std::optional<std::string> projectFolder;                        // the Compose project's working folder
  std::optional<std::string> composeProject;                       // the Compose project's name
  bool isProtected = false;                                        // one of its ports is protected: it is never stopped

  bool operator==(const Container&) const = default;

  // The first 12 characters of the id, the form the tool shows.
  std::string shortID() const { return id.substr(0, 12); }
};

// JSON, as the screen kit's fixtures give a container; the start time in
// seconds since 1 January 2001, as every stored date.
constexpr auto jsonFields(std::type_identity<Container>) {
  return std::tuple{requiredKey("id", &Container::id),
                    requiredKey("name", &Container::name),
                    keyOrEmpty("image", &Container::image),
                    keyOrEmpty("hostPorts", &Container::hostPorts),
                    keyOrEmpty("containerPorts", &Container::containerPorts),
                    optionalCodedKey<ReferenceDateCoding>("startedAt", &Container::startedAt),
                    optionalKey("projectFolder", &Container::projectFolder),
                    optionalKey("composeProject", &Container::composeProject),
                    keyOrEmpty("isProtected", &Container::isProtected)};
}

}  // namespace lanternwick
