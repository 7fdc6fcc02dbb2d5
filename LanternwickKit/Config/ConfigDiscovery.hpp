#pragma once

// Finds the agents' configuration files on disk from the rule pack's path
// specs ("~/.claude/settings.json", "{project}/**/AGENTS.md", "/etc/..."):
// the git projects under the watched folders, every existing file the specs
// name, and which specs a single path would match.
//
// The walk is bounded: projects are sought at most `projectSearchDepth`
// levels below a watched folder and never inside a repository; "**" descends
// at most `globDepth` levels; neither enters hidden folders, the skipped
// folder names (`FolderGlob::skippedFolderNames`: dependency trees, build
// output) or links to folders, so a link cycle can't trap it. The files are
// found by `FolderGlob`, which walks every spec of a starting folder at once.
//
// A value kept across operations (copies share what it keeps): it changes
// nothing on disk and may be used from any thread. Nothing fails: what can't
// be listed or compiled contributes nothing.

#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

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
    std::string home;            // loses one trailing "/"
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

  // Compiled pieces shared by the calls of one value (see the source).
  struct ClassifyTable;
  struct DiscoveryTable;

 private:
  const DiscoveryTable& discoveryTable() const;

  const RulePack* pack_;
  const Options options_;
  FolderGlob folderGlob_;  // keeps the folder listings the copies share
  std::shared_ptr<ClassifyTable> classifyTable_;
  std::shared_ptr<DiscoveryTable> discoveryTable_;
};

}  // namespace lanternwick
