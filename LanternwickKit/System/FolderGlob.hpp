#pragma once

// Walks folders for the paths glob patterns name ("/etc/*/policy.json",
// "~/.claude/projects/*", "{root}/**/AGENTS.md" once the root is filled in):
// one pattern at a time in walk order, or many patterns from one folder at
// once, each folder listed once however many of them pass through it.
//
// The walk is bounded: "**" descends at most `globDepth` levels (all "**" of
// one pattern together) and never enters hidden folders, the skipped folder
// names (dependency trees, build output) or links to folders, so a link
// cycle can't trap it; a wildcard level follows links. Under "/" a "**"
// stands only for no folder at all.
//
// A value kept across operations (copies share the listings it keeps): it
// changes nothing on disk and may be used from any thread. Nothing fails:
// what can't be listed or compiled contributes nothing.

#include "RuleEngine/Document/Glob.hpp"

#include <fcntl.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// One entry of a folder, with what it is (a link is a link, not what it
// points to).
struct FolderEntry {
  enum class Type { folder, link, other };
  std::string name;
  Type type = Type::other;

  bool isRealFolder() const { return type == Type::folder; }
};

// The entries of an open folder in ascending text order; nothing when it
// can't be read. A file system that doesn't tell an entry's type is asked
// about that entry on its own.
std::optional<std::vector<FolderEntry>> sortedFolderEntries(int folder);

// Opening a folder to list it: non-blocking, so a FIFO put in its place
// can't hold a walk up.
inline constexpr int folderListingFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;

class FolderGlob {
 public:
  struct Options {
    std::string home;   // what "~" in a pattern's wildcard level stands for
    int globDepth = 6;  // folder levels all "**" of one pattern descend together
    // A folder's listing is kept for the next `walkTogether` (of this value
    // and its copies) only when the folder last changed at least this many
    // seconds before the walk began; a kept listing is used only while the
    // folder's identity and change times are the same.
    int listingSettleSeconds = 3;
  };

  explicit FolderGlob(Options options);

  const Options& options() const { return options_; }

  // Folders "**" never enters (exact names).
  static constexpr std::array<std::string_view, 8> skippedFolderNames = {
      "node_modules", "vendor", "Pods", "DerivedData", "build", "dist", "target", "Library"};
  static bool isSkippedFolderName(std::string_view name);

  // Whether a folder level of a pattern is matched against the names in the
  // folder ("*", "?", "[" or "{" in it) rather than taken as a name.
  static bool hasWildcard(std::string_view segment);

  // Every existing path an absolute pattern matches, in walk order: depth
  // first, listings in ascending text order, a shallower "**" match before
  // deeper ones, not de-duplicated. Expand "~" first. Doubled and trailing
  // slashes don't count.
  std::vector<std::string> glob(std::string_view pattern) const;

  // One folder level of a compiled pattern (see the source).
  struct Segment;

  // A pattern compiled once for many walks; its matches are recorded under `key`.
  struct Pattern {
    std::vector<Segment> segments;
    std::size_t key = 0;

    // A pattern with a level that doesn't compile matches nothing.
    bool matchesNothing() const;
  };
  // The patterns compiled together (a wildcard level they share is compiled
  // once), each keyed by its index.
  std::vector<Pattern> compile(const std::vector<std::string>& patterns) const;

  // What `walkTogether` found: a path and the key of the pattern that named it.
  struct Match {
    std::string path;
    std::size_t key = 0;
  };
  // Patterns walked together from one folder ("" or "/" for the root).
  struct Run {
    std::string base;
    std::vector<const Pattern*> patterns;
  };
  // Each job's runs one after the other, the jobs side by side on at most
  // `width` threads; each job's matches (what `glob` finds for each pattern,
  // in no particular order) come back in the jobs' order. Listings of folders
  // unchanged since an earlier walk aren't read again (see
  // `listingSettleSeconds`).
  std::vector<std::vector<Match>> walkTogether(const std::vector<std::vector<Run>>& jobs, std::size_t width) const;

  // How many folder listings are kept now.
  std::size_t keptListingCount() const;

  struct ListingCache;

 private:
  class Walk;
  class PatternWalk;

  Options options_;
  std::shared_ptr<ListingCache> listingCache_;
};

// One folder level of a pattern.
struct FolderGlob::Segment {
  enum class Kind { literal, anyFolders, wildcard, invalid };
  Kind kind = Kind::literal;
  std::string text;
  Glob::Matcher matcher;       // wildcard: matches "/" followed by an entry's name
  bool matchesHidden = false;  // wildcard written with a leading "."
};

}  // namespace lanternwick
