#include "LanternwickKit/System/DevServer.hpp"

namespace lanternwick {

std::optional<std::string> DevServer::url() const {
  if (ports.empty()) return std::nullopt;
  return "http://localhost:" + std::to_string(ports.front());
}

std::string_view toText(DevServer::Status status) {
  switch (status) {
    case DevServer::Status::orphaned: return "orphaned";
    case DevServer::Status::detached: return "detached";
    case DevServer::Status::running: return "running";
    case DevServer::Status::protected_: return "protected";
  }
  return "running";
}

std::optional<DevServer::Status> devServerStatusFromText(std::string_view text) {
  for (DevServer::Status status : {DevServer::Status::orphaned, DevServer::Status::detached,
                                   DevServer::Status::running, DevServer::Status::protected_}) {
    if (toText(status) == text) return status;
  }
  return std::nullopt;
}

}  // namespace lanternwick
