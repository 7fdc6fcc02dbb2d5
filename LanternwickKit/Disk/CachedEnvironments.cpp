/*
 * Finds the tool environments that links in a package cache point to, and picks out the superseded
 * ones. For each link, find checks that the folder really lies in the cache and has readTools work
 * out the tools from the installed packages. Those tools form the key by which group gathers
 * copies; oldCopies then spares the newest of each group and any in use, and summary puts the
 * result into words. The functions share no state and pass lists of environments along.
 */
#include "LanternwickKit/Disk/CachedEnvironments.hpp"

#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace lanternwick::CachedEnvironments {
namespace {

constexpr std::size_t metadataSizeLimit = 4 * 1024 * 1024;

std::string trimmedSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// A run at the start or end also leaves one dash: "Foo__.Bar" becomes "foo-bar" and "_x" becomes
// "-x".
std::string normalizedPackageName(std::string_view name) {
  std::string result;
  bool inRun = false;
  for (char c : lowercased(name)) {
    if (c == '-' || c == '_' || c == '.') {
      if (!inRun) result += '-';
      inRun = true;
    } else {
      result += c;
      inRun = false;
    }
  }
  return result;
}

std::string toolKey(const CachedEnvironment& environment) {
  // The folder in the key keeps unknown environments in different folders from being grouped as
  // copies of one tool.
  if (environment.tools.empty()) return "?" + environment.folder;
  std::vector<std::string> names;
  for (const std::string& tool : environment.tools) names.push_back(normalizedPackageName(tool));
  // Sorted so that the order of the list doesn't matter: "Ruff" and "black" give "black,ruff"
  // either way round.
  std::sort(names.begin(), names.end());
  std::string key;
  for (const std::string& name : names) key += (key.empty() ? "" : ",") + name;
  return key;
}

std::optional<std::string> resolveLink(const std::string& path) {
  auto info = statAt(AT_FDCWD, path, false);
  if (!info || !S_ISLNK(info->st_mode)) return std::nullopt;
  auto destination = readLinkAt(AT_FDCWD, path);
  if (!destination) return std::nullopt;
  if (destination->starts_with('/')) return *destination;
  const std::size_t slash = path.rfind('/');
  // For "/c/env/link" pointing to "../x" the result is "/c/env/../x", with the dots left in. A
  // link directly under "/" gets an empty parent, so the join doesn't start with two slashes, and
  // a bare name is taken from the current folder.
  const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "" : path.substr(0, slash));
  return parent + "/" + *destination;
}

std::vector<CachedEnvironment> find(const std::string& cacheFolder, const CachedEnvironmentSpec& spec,
                                    const FolderGlob& folders) {
  std::vector<CachedEnvironment> environments;
  const auto canonicalCache = realPath(cacheFolder);
  if (!canonicalCache) return environments;
  for (const std::string& match : folders.glob(cacheFolder + "/" + spec.links)) {
    // Describes the link itself, not its folder; its modification time becomes the creation time
    // further down.
    auto info = statAt(AT_FDCWD, match, false);
    if (!info) continue;
    const std::optional<std::string> target = resolveLink(match);
    if (!target) continue;
    // Follows links this time, so a broken link or one that leads to a plain file is dropped.
    auto targetInfo = statAt(AT_FDCWD, *target);
    if (!targetInfo || !S_ISDIR(targetInfo->st_mode)) continue;
    // A cleanup moves the folder: only one inside the cache is ours to offer.
    const auto canonicalTarget = realPath(*target);
    // Both sides are fully resolved first, because a path such as "/cache/../home" begins like the
    // cache but lies outside it.
    if (!canonicalTarget || !isInside(*canonicalTarget, *canonicalCache)) continue;
    CachedEnvironment environment;
    environment.link = match;
    environment.folder = *target;
    // Only the first match is read. Without one the tools stay empty, and the environment gets an
    // unknown-tool key.
    const std::vector<std::string> packages = folders.glob(*target + "/" + spec.packages);
    if (!packages.empty()) environment.tools = readTools(packages.front());
    environment.created = Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec)));
    environments.push_back(std::move(environment));
  }
  return environments;
}

std::vector<std::string> readTools(const std::string& packagesFolder) {
  std::error_code error;
  std::vector<std::string> entries;
  // An error ends the loop instead of throwing. A folder that can't be opened therefore gives no
  // tools, and a failure midway keeps the entries read so far.
  for (std::filesystem::directory_iterator it(packagesFolder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(".dist-info")) entries.push_back(std::move(name));
  }
  // Directory order isn't fixed. Sorting makes the outcome repeatable when two entries normalize
  // to one name, where the later display name wins.
  std::sort(entries.begin(), entries.end());
  std::map<std::string, std::string> displayNames;  // key -> display name
  std::set<std::string> required;
  for (const std::string& entry : entries) {
    auto text = readFileAt(AT_FDCWD, packagesFolder + "/" + entry + "/METADATA", metadataSizeLimit);
    if (!text) continue;
    std::string_view rest = *text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      // The headers end at the first blank line; the free text after it could hold a line that
      // starts with "Name:".
      if (line.empty()) break;
      if (line.starts_with("Name:")) {
        std::string name = trimmedSpaces(line.substr(5));
        if (!name.empty()) displayNames[normalizedPackageName(name)] = name;
      } else if (line.starts_with("Requires-Dist:")) {
        std::string name = trimmedSpaces(line.substr(14));
        // Cuts at the first extra, version or marker, so "requests[socks]>=2.0; extra" is reduced
        // to "requests". With none of these the whole text is kept.
        name = name.substr(0, name.find_first_of(" ;([<>=!~"));
        if (!name.empty()) required.insert(normalizedPackageName(name));
      }
    }
  }
  std::vector<std::string> tools;
  for (const auto& [key, name] : displayNames) {
    if (!required.contains(key)) tools.push_back(name);
  }
  // The map was ordered by normalized key; display names sort differently, since capitals come
  // before small letters.
  std::sort(tools.begin(), tools.end());
  return tools;
}

std::map<std::string, std::vector<CachedEnvironment>> group(const std::vector<CachedEnvironment>& environments) {
  std::map<std::string, std::vector<CachedEnvironment>> groups;
  for (const CachedEnvironment& environment : environments) groups[toolKey(environment)].push_back(environment);
  return groups;
}

void sortNewestFirst(std::vector<CachedEnvironment>& environments) {
  std::stable_sort(environments.begin(), environments.end(),
                   [](const CachedEnvironment& a, const CachedEnvironment& b) { return a.created > b.created; });
}

std::vector<CachedEnvironment> oldCopies(const std::vector<CachedEnvironment>& environments,
                                         const std::function<bool(const CachedEnvironment&)>& inUse, int* inUseCount) {
  std::vector<CachedEnvironment> old;
  int used = 0;
  // The groups are copies, so sorting them leaves the caller's list as it was.
  for (auto& [key, members] : group(environments)) {
    sortNewestFirst(members);
    // Starts after the newest, which is kept whether in use or not. Of three copies with the
    // oldest in use, only the middle one is returned and the count is 1.
    for (std::size_t index = 1; index < members.size(); ++index) {
      if (inUse(members[index])) {
        ++used;
      } else {
        old.push_back(members[index]);
      }
    }
  }
  if (inUseCount) *inUseCount = used;
  return old;
}

std::string summary(const std::vector<CachedEnvironment>& oldCopies) {
  std::map<std::string, int> counts;
  for (const CachedEnvironment& copy : oldCopies) {
    // An environment with several tools is counted once, under the first of them.
    ++counts[copy.tools.empty() ? std::string("an unknown tool") : copy.tools.front()];
  }
  std::vector<std::pair<std::string, int>> pairs(counts.begin(), counts.end());
  sortByCountThenName(
      pairs, [](const auto& pair) -> const std::string& { return pair.first; },
      [](const auto& pair) { return pair.second; });
  if (pairs.empty()) return "No old copies";
  std::vector<std::string> phrases;
  phrases.push_back(std::to_string(pairs[0].second) + " old " + (pairs[0].second == 1 ? "copy" : "copies") + " of " +
                    pairs[0].first);
  if (pairs.size() >= 2) phrases.push_back(std::to_string(pairs[1].second) + " of " + pairs[1].first);
  if (pairs.size() >= 3) {
    int rest = 0;
    // Counts of 3, 2, 1 and 1 name the first two tools and end in "2 copies of other tools"; with
    // exactly three tools the ending is "another tool".
    for (std::size_t index = 2; index < pairs.size(); ++index) rest += pairs[index].second;
    phrases.push_back(std::to_string(rest) + " " + (rest == 1 ? "copy" : "copies") + " of " +
                      (pairs.size() == 3 ? "another tool" : "other tools"));
  }
  if (phrases.size() == 1) return phrases[0];
  if (phrases.size() == 2) return phrases[0] + " and " + phrases[1];
  return phrases[0] + ", " + phrases[1] + ", and " + phrases[2];
}

}  // namespace lanternwick::CachedEnvironments
