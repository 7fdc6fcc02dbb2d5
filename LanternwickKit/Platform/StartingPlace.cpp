/*
 * Moves the process to the home folder, or failing that to "/", then rewrites PATH through a
 * filter that keeps absolute entries.
 */
#include "LanternwickKit/Platform/StartingPlace.hpp"

#include <unistd.h>

#include <cstdlib>

namespace lanternwick {

std::string absolutePathVariable(std::string_view path) {
  std::string kept;
  while (true) {
    const auto end = path.find(':');
    // "bin:/usr/bin::/bin" splits into "bin", "/usr/bin", "" and "/bin", and gives
    // "/usr/bin:/bin".
    const std::string_view entry = path.substr(0, end);
    if (entry.starts_with('/')) {
      if (!kept.empty()) kept += ':';
      kept += entry;
    }
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return kept;
}

void settleStartingPlace(const std::string& home) {
  if (home.empty() || ::chdir(home.c_str()) != 0) (void)::chdir("/");
  const char* path = ::getenv("PATH");
  if (path == nullptr) return;
  const std::string absolute = absolutePathVariable(path);
  ::setenv("PATH", absolute.c_str(), 1);
}

}  // namespace lanternwick
