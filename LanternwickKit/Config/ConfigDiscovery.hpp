#pragma once

// Finds the agents' configuration files on disk from the rule pack's path
// specs ("~/.claude/settings.json", "{project}/**/AGENTS.md", "/etc/..."):
// the git projects under the watched folders, every existing file the specs
// name, and which specs a single path would match.
//
// The walk is bounded: projects are sought at most `projectSearchDepth`
// levels below a watched folder and never inside a repository; "**" descends
// at most `globDepth` levels; neither enters hidden folders, the skipped
// folder names (dependency trees, build output) or links to folders, so a
// link cycle can't trap it.
//
// A value kept across operations (copies share what it keeps): it changes
// nothing on disk and may be used from any thread. Nothing fails: what can't
// be listed or compiled contributes nothing.

#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

class ConfigDiscovery {
 public:
  struct Options {
    std::string home;  // loses one trailing "/"
    int projectSearchDepth = 3;  // folder levels below a watched folder searched for projects
    int globDepth = 6;           // folder levels all "**" of one pattern descend together
    // Walks `discover` runs side by side: each project root, the home folder
    // and "/" are walked on their own. The result is the same for any number.
    std::size_t walkThreads = 8;
    // A folder's listing is kept for the next `discover` (of this value and its
    // copies) only when the folder last changed at least this many seconds
    // before the walk began; a kept listing is used only while the folder's
    // identity and change times are the same.
    int listingSettleSeconds = 3;
  };

  // `pack` must outlive the value.
  ConfigDiscovery(const RulePack& pack, Options options);

  const RulePack& pack() const { return *pack_; }
  const std::string& home() const { return options_.home; }
  const Options& options() const { return options_; }

  // How many folder listings are kept now.
  std::size_t keptListingCount() const;

  // Folders neither the project search nor "**" ever enter (exact names).
  static constexpr std::array<std::string_view, 8> skippedFolderNames = {
      "node_modules", "vendor", "Pods", "DerivedData", "build", "dist", "target", "Library"};
  static bool isSkippedFolderName(std::string_view name);

  // "~" and "~/..." with the home folder; any other path unchanged.
  std::string expandTilde(std::string_view path) const;

  // A spec's path with "{project}" at its start replaced by the project root
  // (when one is given), then "~" expanded.
  std::string resolvePattern(std::string_view specPath, const std::optional<std::string>& projectRoot) const;

  // The git repositories under the watched folders ("~" allowed), each once,
  // in ascending text order. A watched folder that is a repository is its own
  // only project.
  std::vector<std::string> projectRoots(const std::vector<std::string>& watchedFolders) const;

  // Every existing path named by a configuration-file spec of any tool:
  // global specs when `includeGlobal`, project specs under each root,
  // managed specs when `includeManaged`; one record per path, ascending by path.
  //
  // Each configured path's pattern is compiled once per value, whatever the
  // number of calls and roots; each folder is listed at most once per root
  // however many patterns walk it, and the roots are walked side by side.
  // A folder unchanged since an earlier call isn't listed again (see
  // `listingSettleSeconds`).
  std::vector<DiscoveredFile> discover(const std::vector<std::string>& projectRoots, bool includeManaged,
                                       bool includeGlobal) const;

  // The record the specs (configuration files, then leftovers) give one path,
  // by pattern alone: the disk is not read, so "**" spans any depth and "*"
  // matches hidden names. Project specs count only when a root is given.
  std::optional<DiscoveredFile> classify(std::string_view path, const std::optional<std::string>& projectRoot) const;

  // Every existing path an absolute pattern matches, in walk order: depth
  // first, listings in ascending text order, a shallower "**" match before
  // deeper ones, not de-duplicated. Expand "~" first.
  std::vector<std::string> glob(std::string_view pattern) const;

  // Whether a folder level of a pattern is matched against the names in the
  // folder ("*", "?", "[" or "{" in it) rather than taken as a name.
  static bool hasWildcard(std::string_view segment);

  // Compiled pieces shared by the calls of one value (see the source).
  struct ClassifyTable;
  struct DiscoveryTable;
  struct ListingCache;

 private:
  class Walk;
  class PatternWalk;

  const DiscoveryTable& discoveryTable() const;

  const RulePack* pack_;
  const Options options_;
  std::shared_ptr<ClassifyTable> classifyTable_;
  std::shared_ptr<DiscoveryTable> discoveryTable_;
  std::shared_ptr<ListingCache> listingCache_;
};

}  // namespace lanternwick
