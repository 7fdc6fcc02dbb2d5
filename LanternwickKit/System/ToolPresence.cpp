/*
 * Walks a rule pack's tools and gathers the ids of those that show some sign of being installed.
 * The caller brings the known versions and the test for commands, while the default path test asks
 * the file system. Nothing is kept between calls, so each one judges afresh.
 */
#include "LanternwickKit/System/ToolPresence.hpp"

#include "RuleEngine/Text/PathText.hpp"

#include <sys/stat.h>

namespace lanternwick {

ToolPresence::ToolPresence(const RulePack& pack, std::string home) : pack_(pack), home_(withoutTrailingSlash(home)) {}

bool ToolPresence::pathExists(const std::string& path) {
  // A NUL inside the path would end `c_str()` early, so "/opt/a\0b" would be tested as "/opt/a". A
  // link whose target is gone counts as absent.
  struct stat info = {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ToolPresence::detect(const std::map<std::string, SemVer>& versions, const Test& commandTest,
                                              const Test& pathTest) const {
  std::vector<std::string> installed;
  for (const ToolSpec& tool : pack_.tools) {
    auto isInstalled = [&] {
      if (versions.contains(tool.id)) return true;
      const VersionProbeSpec* probe = tool.versionProbe ? &*tool.versionProbe : nullptr;
      // A copy, so that adding the app paths leaves the pack's own list as it was.
      std::vector<std::string> paths = tool.presence.value_or(std::vector<std::string>{});
      if (probe && probe->appBundles) paths.insert(paths.end(), probe->appBundles->begin(), probe->appBundles->end());
      for (const std::string& path : paths) {
        if (pathTest(expandTilde(path, home_))) return true;
      }
      if (!probe || !probe->commands) return false;
      for (const std::vector<std::string>& command : *probe->commands) {
        // A command given by its path says nothing about the PATH.
        if (command.empty() || command.front().starts_with('/')) continue;
        if (commandTest(command.front())) return true;
      }
      return false;
    };
    if (isInstalled()) installed.push_back(tool.id);
  }
  return installed;
}

}  // namespace lanternwick
