/*
 * Builds a server's localhost address from the first port in its list.
 */
#include "LanternwickKit/System/DevServer.hpp"

namespace lanternwick {

std::optional<std::string> DevServer::url() const {
  if (ports.empty()) return std::nullopt;
  return "http://localhost:" + std::to_string(ports.front());
}

}  // namespace lanternwick
