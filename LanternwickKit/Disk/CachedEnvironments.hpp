#pragma once
// Python tool environments kept in a package cache, each named by a symbolic
// link: which tool each serves (from the installed packages' METADATA), the
// copies of one tool grouped, and the copies that are not the newest, which
// the disk scan offers for cleanup.
//
// Only environments whose folder lies inside the cache folder are found: a
// link pointing elsewhere (a project, "../../..") is no copy of ours, and a
// cleanup must never move what it names.
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/RulePack/PackDefaults.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick::CachedEnvironments {

// Lower-cased, every run of "-", "_" and "." made one "-".
std::string normalizedPackageName(std::string_view name);

// The grouping key: the tools' normalized names sorted and joined with ",";
// "?" + the folder when the tools are unknown.
std::string toolKey(const CachedEnvironment& environment);

// The environments that `spec`'s links name in `cacheFolder`, in the order
// the link glob yields them. `folders` expands the globs.
std::vector<CachedEnvironment> find(const std::string& cacheFolder, const CachedEnvironmentSpec& spec,
                                    const FolderGlob& folders);

// Where a symbolic link points, as an absolute path (a relative destination
// joined to the link's folder); none when the path is no readable link.
std::optional<std::string> resolveLink(const std::string& path);

// The packages of one environment that no other installed package requires,
// by display name, ascending.
std::vector<std::string> readTools(const std::string& packagesFolder);

std::map<std::string, std::vector<CachedEnvironment>> group(const std::vector<CachedEnvironment>& environments);

// Newest `created` first; equal times keep their order.
void sortNewestFirst(std::vector<CachedEnvironment>& environments);

// Of each group, every environment after the newest that is not in use.
// `inUseCount`, when given, receives the number left alone because in use.
std::vector<CachedEnvironment> oldCopies(const std::vector<CachedEnvironment>& environments,
                                         const std::function<bool(const CachedEnvironment&)>& inUse,
                                         int* inUseCount = nullptr);

// "3 old copies of black, 2 of ruff, and 4 copies of other tools".
std::string summary(const std::vector<CachedEnvironment>& oldCopies);

}  // namespace lanternwick::CachedEnvironments
