/*
 * Climbs from a folder towards the root, testing each level for a ".git" entry, until one is found
 * or the home folder has been dealt with.
 */
#include "LanternwickKit/Platform/RepositoryFolder.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {

std::optional<std::string> repositoryFolderUpToHome(std::string_view start, std::string_view givenHome,
                                                    HomeRepository homeRepository) {
  const std::string home = withoutTrailingSlash(givenHome);
  std::string folder = withoutTrailingSlash(start);
  if (holdsNul(folder)) return std::nullopt;
  const bool insideHome = !home.empty() && isSameOrInside(folder, home);
  // A relative folder climbs to its last component, whose parent is "".
  for (; !folder.empty() && folder != "/"; folder = parentFolder(folder)) {
    // With home "/home/u", a start of "/home/u/a/b" tests "b", "a", then home if it counts, and
    // stops.
    const bool atHome = insideHome && folder == home;
    if ((!atHome || homeRepository == HomeRepository::counts) && pathExists(folder + "/.git")) return folder;
    if (atHome) break;
  }
  return std::nullopt;
}

}  // namespace lanternwick
