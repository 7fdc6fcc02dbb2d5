#include "LanternwickKit/Platform/SystemLog.hpp"

#include <syslog.h>

#include <mutex>
#include <string>

namespace lanternwick {

void logError(std::string_view category, std::string_view message) {
  // The ident is set once for the process (syslog keeps the pointer: a
  // literal that lives for ever), whatever the program file is called.
  static std::once_flag opened;
  std::call_once(opened, [] { ::openlog("lanternwick", LOG_PID, LOG_USER); });
  const std::string line = std::string(category) + ": " + std::string(message);
  ::syslog(LOG_ERR, "%s", line.c_str());
}

}  // namespace lanternwick
