#include "LanternwickKit/System/FolderGlob.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace lanternwick {

std::optional<std::vector<FolderEntry>> sortedFolderEntries(int folder) {
  std::vector<FolderEntry> entries;
  const bool read = forEachFolderEntry(folder, [&](std::string_view name, unsigned char type) {
    if (type == DT_UNKNOWN) {
      std::expected<struct stat, SystemError> info = statAt(folder, std::string(name), false);
      if (info) type = S_ISDIR(info->st_mode) ? DT_DIR : S_ISLNK(info->st_mode) ? DT_LNK : DT_REG;
    }
    entries.push_back(FolderEntry{std::string(name), type == DT_DIR   ? FolderEntry::Type::folder
                                                     : type == DT_LNK ? FolderEntry::Type::link
                                                                      : FolderEntry::Type::other});
  });
  if (!read) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

namespace {

using Segment = FolderGlob::Segment;

const FolderEntry* findFolderEntry(const std::vector<FolderEntry>& entries, std::string_view name) {
  auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                [](const FolderEntry& entry, std::string_view wanted) { return entry.name < wanted; });
  return found != entries.end() && found->name == name ? &*found : nullptr;
}

// Opening a folder only to go through it needs no permission to read it.
constexpr int passingFlags = O_PATH | O_DIRECTORY;

bool isMissing(const SystemError& error) { return error.errorNumber == ENOENT || error.errorNumber == ENOTDIR; }

using Entries = std::shared_ptr<const std::vector<FolderEntry>>;

Entries sharedEntries(int folder) {
  std::optional<std::vector<FolderEntry>> entries = sortedFolderEntries(folder);
  return entries ? std::make_shared<const std::vector<FolderEntry>>(std::move(*entries)) : nullptr;
}

// What a walk knows of a folder: its entries, or why there are none.
struct Listing {
  Entries entries;       // none when the folder wasn't (or couldn't be) listed
  bool missing = false;  // the folder does not exist (or is no folder)
};

Listing listing(const std::string& folder) {
  std::expected<FileDescriptor, SystemError> opened = openAt(AT_FDCWD, folder, folderListingFlags);
  if (!opened) return Listing{nullptr, isMissing(opened.error())};
  return Listing{sharedEntries(opened->get()), false};
}

bool isEarlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether the entry `name` of a listed folder exists: a listed name does
// unless it is a link whose target is gone, a missing folder holds nothing,
// and the rest ("..", names in folders that can't be listed but can be
// passed through) is asked of the file system.
bool existsByListing(const Listing& folder, std::string_view name, const std::string& path) {
  if (name.empty() || name == "." || name == "..") return pathExists(path);
  if (folder.missing) return false;
  if (!folder.entries) return pathExists(path);
  const FolderEntry* entry = findFolderEntry(*folder.entries, name);
  return entry != nullptr && (entry->type != FolderEntry::Type::link || pathExists(path));
}

// The folder holding `path`, and the last name in it.
std::pair<std::string, std::string_view> splitLastName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), std::string_view()};
  return {slash == 0 ? "/" : path.substr(0, slash), std::string_view(path).substr(slash + 1)};
}

// "/a//b/" as "/a/b", and "/" (or nothing) as the empty base the walk starts from.
std::string walkBase(std::string_view folder) {
  std::string base;
  std::size_t start = 0;
  while (start < folder.size()) {
    std::size_t slash = folder.find('/', start);
    if (slash == std::string_view::npos) slash = folder.size();
    if (slash > start) {
      base += '/';
      base.append(folder.substr(start, slash - start));
    }
    start = slash + 1;
  }
  return base;
}

}  // namespace

bool FolderGlob::hasWildcard(std::string_view segment) {
  return segment.find_first_of("*?[{") != std::string_view::npos;
}

bool FolderGlob::isSkippedFolderName(std::string_view name) {
  return std::find(skippedFolderNames.begin(), skippedFolderNames.end(), name) != skippedFolderNames.end();
}

bool FolderGlob::Pattern::matchesNothing() const {
  return std::any_of(segments.begin(), segments.end(),
                     [](const Segment& segment) { return segment.kind == Segment::Kind::invalid; });
}

// One glob walk, in walk order: wildcard segments are compiled once and every
// folder is listed once, however often the pattern passes through it. The
// file system is taken to hold still for the length of it. `compile` also
// makes the patterns `PatternWalk` walks all at once.
class FolderGlob::Walk {
 public:
  explicit Walk(const FolderGlob& glob) : glob_(glob) {}

  using Segments = std::vector<Segment>;

  Segments compile(std::string_view pattern) {
    Segments segments;
    std::size_t start = 0;
    while (start <= pattern.size()) {
      std::size_t slash = pattern.find('/', start);
      if (slash == std::string_view::npos) slash = pattern.size();
      if (slash > start) segments.push_back(segment(pattern.substr(start, slash - start)));
      start = slash + 1;
    }
    return segments;
  }

  void run(const std::string& base, std::size_t index, int level, const Segments& segments,
           std::vector<std::string>& results) {
    if (index == segments.size()) {
      if (!base.empty() && existsInListing(base)) results.push_back(base);
      return;
    }
    const Segment& segment = segments[index];
    switch (segment.kind) {
      case Segment::Kind::literal: run(base + "/" + segment.text, index + 1, level, segments, results); return;
      case Segment::Kind::invalid: return;
      case Segment::Kind::anyFolders: {
        run(base, index + 1, level, segments, results);
        // Under the root folder "**" only stands for no folder at all.
        if (level >= glob_.options_.globDepth || base.empty()) return;
        const Entries entries = list(base).entries;
        if (!entries) return;
        for (const FolderEntry& entry : *entries) {
          if (!entry.isRealFolder() || entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
          run(base + "/" + entry.name, index, level + 1, segments, results);
        }
        return;
      }
      case Segment::Kind::wildcard: {
        const Entries entries = list(base.empty() ? "/" : base).entries;
        if (!entries) return;
        std::string slashName;
        for (const FolderEntry& entry : *entries) {
          if (entry.name.starts_with('.') && !segment.matchesHidden) continue;
          slashName = "/" + entry.name;
          if (segment.matcher.matches(slashName)) run(base + slashName, index + 1, level, segments, results);
        }
        return;
      }
    }
  }

 private:
  // Many specs ask about names in the same few folders ("AGENTS.md",
  // "CLAUDE.md", ... in every folder "**" passes): one listing of the folder
  // answers them all. Links, and folders that can't be listed but can be
  // passed through, are asked of the file system itself.
  bool existsInListing(const std::string& path) {
    const auto [folder, name] = splitLastName(path);
    if (name.empty()) return pathExists(path);
    return existsByListing(list(folder), name, path);
  }

  Segment segment(std::string_view text) {
    Segment segment;
    segment.text = std::string(text);
    if (text == "**") {
      segment.kind = Segment::Kind::anyFolders;
      return segment;
    }
    if (!hasWildcard(text)) return segment;
    auto cached = matchers_.find(segment.text);
    if (cached == matchers_.end()) {
      std::optional<Glob::Matcher> matcher;
      if (std::expected<Glob, GlobError> glob = Glob::compile("/" + segment.text)) {
        matcher = glob->matcher(glob_.options_.home);
      }
      cached = matchers_.emplace(segment.text, std::move(matcher)).first;
    }
    if (!cached->second || !cached->second->regex()) {
      segment.kind = Segment::Kind::invalid;
      return segment;
    }
    segment.kind = Segment::Kind::wildcard;
    segment.matcher = *cached->second;
    segment.matchesHidden = text.starts_with('.');
    return segment;
  }

  const Listing& list(const std::string& folder) {
    auto found = listings_.find(folder);
    if (found == listings_.end()) found = listings_.emplace(folder, listing(folder)).first;
    return found->second;
  }

  const FolderGlob& glob_;
  std::unordered_map<std::string, std::optional<Glob::Matcher>> matchers_;
  std::unordered_map<std::string, Listing> listings_;
};

// Folder listings kept from one walk to the next. A kept listing is
// used only while the folder is the same one (device and inode) with the same
// change and modification times: adding, removing or renaming an entry
// changes both, and a new mode or owner changes the change time. A listing is
// kept only when the folder had last changed a while before the walk began:
// a change made in the clock tick the listing was read in could otherwise
// leave the times as they were. Folders that can't be listed are never kept.
//
// A walk reads one unchanging table without locks; the listings it read anew
// go into a new table when it ends.
struct FolderGlob::ListingCache {
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed = {};
    timespec modified = {};

    static Stamp of(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_ctim, info.st_mtim}; }
    bool operator==(const Stamp& other) const {
      return device == other.device && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
             changed.tv_nsec == other.changed.tv_nsec && modified.tv_sec == other.modified.tv_sec &&
             modified.tv_nsec == other.modified.tv_nsec;
    }
  };
  struct Kept {
    Stamp stamp;
    Entries entries;
  };
  using Table = std::unordered_map<std::string, Kept>;
  using Fresh = std::vector<std::pair<std::string, Kept>>;
  // Past this many folders the kept listings are dropped and kept anew.
  static constexpr std::size_t capacity = 65536;

  std::shared_ptr<const Table> table() {
    std::lock_guard lock(mutex);
    return kept;
  }

  void keep(std::vector<Fresh>& fresh) {
    std::size_t count = 0;
    for (const Fresh& each : fresh) count += each.size();
    if (count == 0) return;
    std::lock_guard lock(mutex);
    auto next = kept->size() + count > capacity ? std::make_shared<Table>() : std::make_shared<Table>(*kept);
    for (Fresh& each : fresh) {
      for (auto& [path, listing] : each) next->insert_or_assign(std::move(path), std::move(listing));
    }
    kept = std::move(next);
  }

  std::mutex mutex;
  std::shared_ptr<const Table> kept = std::make_shared<const Table>();
};

// Many patterns walked together from one folder, as discovery walks every
// configured path of a project from its root: each folder is listed at most
// once, however many patterns pass through it, and only when a pattern needs
// its names; a name a listing lacks is never tried. A folder listed anew is
// opened relative to its parent's descriptor when the parent was opened; one
// whose kept listing still holds, or one only passed through on the way to a
// named folder, is not opened at all, and what is in it is looked up by its
// whole path. Finds what `Walk::run` finds for each pattern, in no particular
// order.
class FolderGlob::PatternWalk {
 public:
  // Listings are taken from `kept` while they hold; those read anew go to
  // `fresh` when their folder last changed before `settledBefore`.
  PatternWalk(const std::vector<const Pattern*>& patterns, int globDepth, const ListingCache::Table& kept,
              const timespec& settledBefore, ListingCache::Fresh& fresh, std::vector<Match>& matches)
      : patterns_(patterns),
        globDepth_(globDepth),
        kept_(kept),
        settledBefore_(settledBefore),
        fresh_(fresh),
        matches_(matches) {}

  void run(const std::string& base) {
    std::vector<State> states;
    std::vector<std::size_t> ending;
    for (std::size_t pattern = 0; pattern < patterns_.size(); ++pattern) arrive({pattern, 0, 0}, states, ending);
    // Only a pattern of no folder levels (or only "**") ends at the base itself.
    if (!ending.empty() && !base.empty() && existsInParentListing(base)) {
      for (std::size_t pattern : ending) matches_.push_back({base, patterns_[pattern]->key});
    }
    if (states.empty()) return;
    visit(AT_FDCWD, base.empty() ? "/" : base, base, std::move(states));
  }

 private:
  struct State {
    std::size_t pattern = 0;
    std::size_t index = 0;  // the segment still to match
    int level = 0;          // folders all "**" of the pattern have descended
    auto operator<=>(const State&) const = default;
  };

  // A pattern's segment that a name moved on to: where it continues (a "**"
  // both stays and lets the next segment try the same folder), or that it
  // ended.
  void arrive(State state, std::vector<State>& continuing, std::vector<std::size_t>& ending) const {
    const Walk::Segments& segments = patterns_[state.pattern]->segments;
    for (;;) {
      if (state.index == segments.size()) {
        ending.push_back(state.pattern);
        return;
      }
      const Segment::Kind kind = segments[state.index].kind;
      if (kind == Segment::Kind::invalid) return;
      continuing.push_back(state);
      if (kind != Segment::Kind::anyFolders) return;
      ++state.index;
    }
  }

  const Segment& segment(const State& state) const { return patterns_[state.pattern]->segments[state.index]; }

  bool isLast(const State& state) const { return state.index + 1 == patterns_[state.pattern]->segments.size(); }

  bool descends(const State& state, const std::string& path) const {
    // Under the root folder "**" only stands for no folder at all.
    return state.level < globDepth_ && !path.empty();
  }

  bool needsListing(const std::vector<State>& states, const std::string& path) const {
    return std::any_of(states.begin(), states.end(), [&](const State& state) {
      switch (segment(state).kind) {
        case Segment::Kind::literal: return isLast(state);
        case Segment::Kind::wildcard: return true;
        case Segment::Kind::anyFolders: return descends(state, path);
        case Segment::Kind::invalid: return false;
      }
      return false;
    });
  }

  // A folder that can't be listed may still be passed through.
  static std::expected<FileDescriptor, SystemError> openForListing(int parent, const std::string& name) {
    std::expected<FileDescriptor, SystemError> opened = openAt(parent, name, folderListingFlags);
    if (!opened && !isMissing(opened.error())) return openAt(parent, name, passingFlags);
    return opened;
  }

  struct Arrival {
    std::string_view name;
    State state;
  };

  // The folder `name` in the open folder `parent`, or at the whole path
  // `path` with AT_FDCWD. A folder only passed through is never opened: what
  // is in it is then looked up by its whole path. A missing folder ends the
  // walk there, as its entries can't be opened or listed.
  void visit(int parent, const std::string& name, const std::string& path, std::vector<State> states) {
    Listing listed;
    std::optional<FileDescriptor> opened;
    if (needsListing(states, path)) {
      listed.entries = keptEntries(parent, name, path);
      if (!listed.entries) {
        std::expected<FileDescriptor, SystemError> folder = openForListing(parent, name);
        if (!folder) return;
        listed.entries = readEntries(folder->get(), path);
        opened = std::move(*folder);
      }
    }
    const Entries& entries = listed.entries;

    std::vector<Arrival> arrivals;
    std::string slashName;
    for (const State& state : states) {
      const Segment& current = segment(state);
      const State next{state.pattern, state.index + 1, state.level};
      switch (current.kind) {
        case Segment::Kind::literal: {
          const bool special = current.text == "." || current.text == "..";
          // A name the listing lacks is not there to open.
          if (entries && !special && findFolderEntry(*entries, current.text) == nullptr) break;
          arrivals.push_back({current.text, next});
          break;
        }
        case Segment::Kind::wildcard:
          if (!entries) break;
          for (const FolderEntry& entry : *entries) {
            if (entry.name.starts_with('.') && !current.matchesHidden) continue;
            slashName = "/" + entry.name;
            if (current.matcher.matches(slashName)) arrivals.push_back({entry.name, next});
          }
          break;
        case Segment::Kind::anyFolders:
          if (!entries || !descends(state, path)) break;
          for (const FolderEntry& entry : *entries) {
            if (!entry.isRealFolder() || entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
            arrivals.push_back({entry.name, State{state.pattern, state.index, state.level + 1}});
          }
          break;
        case Segment::Kind::invalid: break;
      }
    }
    // Arrivals of one name are gathered; their order among themselves doesn't
    // matter, as what they lead to is sorted below.
    std::sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.name < b.name; });

    std::vector<State> continuing;
    std::vector<std::size_t> ending;
    for (auto first = arrivals.begin(); first != arrivals.end();) {
      auto last = std::find_if(first, arrivals.end(), [&](const Arrival& each) { return each.name != first->name; });
      continuing.clear();
      ending.clear();
      for (auto each = first; each != last; ++each) arrive(each->state, continuing, ending);
      const std::string childPath = path + "/" + std::string(first->name);
      if (!ending.empty() && existsByListing(listed, first->name, childPath)) {
        std::sort(ending.begin(), ending.end());
        ending.erase(std::unique(ending.begin(), ending.end()), ending.end());
        for (std::size_t pattern : ending) matches_.push_back({childPath, patterns_[pattern]->key});
      }
      if (!continuing.empty()) {
        std::sort(continuing.begin(), continuing.end());
        continuing.erase(std::unique(continuing.begin(), continuing.end()), continuing.end());
        if (opened) {
          visit(opened->get(), std::string(first->name), childPath, continuing);
        } else {
          visit(AT_FDCWD, childPath, childPath, continuing);
        }
      }
      first = last;
    }
  }

  // The kept listing of the folder, when it still holds.
  Entries keptEntries(int parent, const std::string& name, const std::string& path) const {
    auto found = kept_.find(path);
    if (found == kept_.end()) return nullptr;
    std::expected<struct stat, SystemError> info = statAt(parent, name);
    if (!info || !S_ISDIR(info->st_mode) || !(ListingCache::Stamp::of(*info) == found->second.stamp)) return nullptr;
    return found->second.entries;
  }

  // The entries of the open folder at `path`, kept when it has settled.
  Entries readEntries(int folder, const std::string& path) {
    Entries entries = sharedEntries(folder);
    if (!entries) return entries;
    std::expected<struct stat, SystemError> info = statAt(folder, "");
    if (info && isEarlier(info->st_ctim, settledBefore_) && isEarlier(info->st_mtim, settledBefore_)) {
      fresh_.emplace_back(path, ListingCache::Kept{ListingCache::Stamp::of(*info), entries});
    }
    return entries;
  }

  static bool existsInParentListing(const std::string& path) {
    const auto [folder, name] = splitLastName(path);
    if (name.empty()) return pathExists(path);
    return existsByListing(listing(folder), name, path);
  }

  const std::vector<const Pattern*>& patterns_;
  int globDepth_;
  const ListingCache::Table& kept_;
  const timespec settledBefore_;
  ListingCache::Fresh& fresh_;
  std::vector<Match>& matches_;
};

FolderGlob::FolderGlob(Options options)
    : options_(std::move(options)), listingCache_(std::make_shared<ListingCache>()) {}

std::size_t FolderGlob::keptListingCount() const { return listingCache_->table()->size(); }

std::vector<std::string> FolderGlob::glob(std::string_view pattern) const {
  Walk walk(*this);
  std::vector<std::string> results;
  walk.run("", 0, 0, walk.compile(pattern), results);
  return results;
}

std::vector<FolderGlob::Pattern> FolderGlob::compile(const std::vector<std::string>& patterns) const {
  Walk walk(*this);
  std::vector<Pattern> compiled;
  compiled.reserve(patterns.size());
  for (const std::string& pattern : patterns) compiled.push_back(Pattern{walk.compile(pattern), compiled.size()});
  return compiled;
}

std::vector<std::vector<FolderGlob::Match>> FolderGlob::walkTogether(const std::vector<std::vector<Run>>& jobs,
                                                                     std::size_t width) const {
  // A folder whose listing is kept must have last changed before this.
  timespec settledBefore = {};
  ::clock_gettime(CLOCK_REALTIME, &settledBefore);
  settledBefore.tv_sec -= options_.listingSettleSeconds;
  const std::shared_ptr<const ListingCache::Table> kept = listingCache_->table();
  std::vector<ListingCache::Fresh> fresh(jobs.size());
  std::vector<std::vector<Match>> matches(jobs.size());
  forEachConcurrently(jobs.size(), width, [&](std::size_t index) {
    for (const Run& run : jobs[index]) {
      if (!run.patterns.empty()) {
        PatternWalk(run.patterns, options_.globDepth, *kept, settledBefore, fresh[index], matches[index])
            .run(walkBase(run.base));
      }
    }
  });
  listingCache_->keep(fresh);
  return matches;
}

}  // namespace lanternwick
