#pragma once

// Small records the model's tests build again and again.

#include "LanternwickKit/System/DevServer.hpp"

#include <cstdint>

namespace lanternwick {

// A development server on port 3000 + pid, running "node".
inline DevServer testServer(std::int32_t pid, DevServer::Status status) {
  DevServer made;
  made.process.pid = pid;
  made.ports = {3000 + pid};
  made.command = "node";
  made.status = status;
  made.isDevServer = true;
  return made;
}

}  // namespace lanternwick
