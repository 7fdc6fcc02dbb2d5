#include "LanternwickKit/Config/ConfigDiscovery.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

namespace lanternwick {

namespace {

constexpr std::string_view projectToken = "{project}";

// A folder's entries with what each is (a link is a link, not what it
// points to), in ascending text order.
struct Entry {
  enum class Type { folder, link, other };
  std::string name;
  Type type = Type::other;

  bool isRealFolder() const { return type == Type::folder; }
};

// The entries of an open folder, sorted by name; nothing when it can't be
// read. A file system that doesn't tell an entry's type is asked about that
// entry on its own.
std::optional<std::vector<Entry>> readEntries(int folder) {
  std::vector<Entry> entries;
  const bool read = forEachFolderEntry(folder, [&](std::string_view name, unsigned char type) {
    if (type == DT_UNKNOWN) {
      std::expected<struct stat, SystemError> info = statAt(folder, std::string(name), false);
      if (info) type = S_ISDIR(info->st_mode) ? DT_DIR : S_ISLNK(info->st_mode) ? DT_LNK : DT_REG;
    }
    entries.push_back(Entry{std::string(name), type == DT_DIR   ? Entry::Type::folder
                                               : type == DT_LNK ? Entry::Type::link
                                                                : Entry::Type::other});
  });
  if (!read) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

const Entry* findEntry(const std::vector<Entry>& entries, std::string_view name) {
  auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                [](const Entry& entry, std::string_view wanted) { return entry.name < wanted; });
  return found != entries.end() && found->name == name ? &*found : nullptr;
}

// Opening a folder to list it: non-blocking, so a FIFO put in its place can't
// hold the walk up.
constexpr int listingFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;
// Opening a folder only to go through it needs no permission to read it.
constexpr int passingFlags = O_PATH | O_DIRECTORY;

bool isMissing(const SystemError& error) { return error.errorNumber == ENOENT || error.errorNumber == ENOTDIR; }

using Entries = std::shared_ptr<const std::vector<Entry>>;

Entries sharedEntries(int folder) {
  std::optional<std::vector<Entry>> entries = readEntries(folder);
  return entries ? std::make_shared<const std::vector<Entry>>(std::move(*entries)) : nullptr;
}

// What a walk knows of a folder: its entries, or why there are none.
struct Listing {
  Entries entries;       // none when the folder wasn't (or couldn't be) listed
  bool missing = false;  // the folder does not exist (or is no folder)
};

Listing listing(const std::string& folder) {
  std::expected<FileDescriptor, SystemError> opened = openAt(AT_FDCWD, folder, listingFlags);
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
  const Entry* entry = findEntry(*folder.entries, name);
  return entry != nullptr && (entry->type != Entry::Type::link || pathExists(path));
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

// One folder level of a pattern.
struct Segment {
  enum class Kind { literal, anyFolders, wildcard, invalid };
  Kind kind = Kind::literal;
  std::string text;
  Glob::Matcher matcher;       // wildcard: matches "/" followed by an entry's name
  bool matchesHidden = false;  // wildcard written with a leading "."
};

void appendOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

DiscoveredFile newRecord(std::string path, const ToolSpec& tool, const PathSpec& spec,
                         const std::optional<std::string>& projectRoot) {
  DiscoveredFile record;
  record.format = spec.format ? *spec.format : detectFileFormat(path);
  record.path = std::move(path);
  record.specIDs = {spec.id};
  record.tools = {tool.id};
  record.kind = spec.kind;
  record.scope = spec.scope;
  if (spec.scope == PathScope::project) record.projectRoot = projectRoot;
  return record;
}

}  // namespace

bool ConfigDiscovery::hasWildcard(std::string_view segment) {
  return segment.find_first_of("*?[{") != std::string_view::npos;
}

bool ConfigDiscovery::isSkippedFolderName(std::string_view name) {
  return std::find(skippedFolderNames.begin(), skippedFolderNames.end(), name) != skippedFolderNames.end();
}

// One glob walk, in walk order: wildcard segments are compiled once and every
// folder is listed once, however often the pattern passes through it. The
// file system is taken to hold still for the length of it. Discovery compiles
// its patterns here too, and walks them all at once with `PatternWalk`.
class ConfigDiscovery::Walk {
 public:
  explicit Walk(const ConfigDiscovery& discovery) : discovery_(discovery) {}

  using Pattern = std::vector<Segment>;

  Pattern compile(std::string_view pattern) {
    Pattern segments;
    std::size_t start = 0;
    while (start <= pattern.size()) {
      std::size_t slash = pattern.find('/', start);
      if (slash == std::string_view::npos) slash = pattern.size();
      if (slash > start) segments.push_back(segment(pattern.substr(start, slash - start)));
      start = slash + 1;
    }
    return segments;
  }

  void run(const std::string& base, std::size_t index, int level, const Pattern& segments,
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
        if (level >= discovery_.options_.globDepth || base.empty()) return;
        const Entries entries = list(base).entries;
        if (!entries) return;
        for (const Entry& entry : *entries) {
          if (!entry.isRealFolder() || entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
          run(base + "/" + entry.name, index, level + 1, segments, results);
        }
        return;
      }
      case Segment::Kind::wildcard: {
        const Entries entries = list(base.empty() ? "/" : base).entries;
        if (!entries) return;
        std::string slashName;
        for (const Entry& entry : *entries) {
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
        matcher = glob->matcher(discovery_.options_.home);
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

  const ConfigDiscovery& discovery_;
  std::unordered_map<std::string, std::optional<Glob::Matcher>> matchers_;
  std::unordered_map<std::string, Listing> listings_;
};

// Folder listings kept from one discovery to the next. A kept listing is
// used only while the folder is the same one (device and inode) with the same
// change and modification times: adding, removing or renaming an entry
// changes both, and a new mode or owner changes the change time. A listing is
// kept only when the folder had last changed a while before the walk began:
// a change made in the clock tick the listing was read in could otherwise
// leave the times as they were. Folders that can't be listed are never kept.
//
// A walk reads one unchanging table without locks; the listings it read anew
// go into a new table when it ends.
struct ConfigDiscovery::ListingCache {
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
class ConfigDiscovery::PatternWalk {
 public:
  struct Pattern {
    Walk::Pattern segments;
    std::size_t key = 0;  // what its matches are recorded under
  };
  struct Match {
    std::string path;
    std::size_t key = 0;
  };

  // Listings are taken from `kept` while they hold, and those read anew are
  // kept there when their folder last changed before `settledBefore`.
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
    const Walk::Pattern& segments = patterns_[state.pattern]->segments;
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
    std::expected<FileDescriptor, SystemError> opened = openAt(parent, name, listingFlags);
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
          if (entries && !special && findEntry(*entries, current.text) == nullptr) break;
          arrivals.push_back({current.text, next});
          break;
        }
        case Segment::Kind::wildcard:
          if (!entries) break;
          for (const Entry& entry : *entries) {
            if (entry.name.starts_with('.') && !current.matchesHidden) continue;
            slashName = "/" + entry.name;
            if (current.matcher.matches(slashName)) arrivals.push_back({entry.name, next});
          }
          break;
        case Segment::Kind::anyFolders:
          if (!entries || !descends(state, path)) break;
          for (const Entry& entry : *entries) {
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

// Every spec's pattern compiled once for the life of a value, for classify.
// A spec written "{project}/..." is split at the root: the root is compared
// as text and only the rest is a pattern, so one compiled glob serves every
// project and a root holding "[" or "{" is still just a folder name.
struct ConfigDiscovery::ClassifyTable {
  struct Spec {
    const ToolSpec* tool = nullptr;
    const PathSpec* spec = nullptr;
    std::optional<Glob::Matcher> whole;        // the path as written, "~" for the home folder
    std::optional<Glob::Matcher> belowRoot;    // what follows "{project}" when that starts with "/"
    // The literal name every match ends with, when the pattern's last folder
    // level is one: most paths are told apart by it without a regex match.
    std::string literalEnding;
  };
  std::once_flag once;
  std::vector<Spec> specs;
};

namespace {

ConfigDiscovery::Options withHomeTrimmed(ConfigDiscovery::Options options) {
  options.home = withoutTrailingSlash(options.home);
  return options;
}

}  // namespace

ConfigDiscovery::ConfigDiscovery(const RulePack& pack, Options options)
    : pack_(&pack),
      options_(withHomeTrimmed(std::move(options))),
      classifyTable_(std::make_shared<ClassifyTable>()),
      discoveryTable_(std::make_shared<DiscoveryTable>()),
      listingCache_(std::make_shared<ListingCache>()) {}

std::size_t ConfigDiscovery::keptListingCount() const { return listingCache_->table()->size(); }

std::string ConfigDiscovery::expandTilde(std::string_view path) const { return lanternwick::expandTilde(path, options_.home); }

std::string ConfigDiscovery::resolvePattern(std::string_view specPath,
                                            const std::optional<std::string>& projectRoot) const {
  if (projectRoot && specPath.starts_with(projectToken)) {
    return expandTilde(*projectRoot + std::string(specPath.substr(projectToken.size())));
  }
  return expandTilde(specPath);
}

std::vector<std::string> ConfigDiscovery::projectRoots(const std::vector<std::string>& watchedFolders) const {
  std::set<std::string> roots;
  // Depth first, stopping at the first ".git": nothing inside a repository
  // is searched for more repositories. Each folder is asked about relative to
  // its parent's descriptor.
  auto search = [&](auto& self, int parent, const std::string& name, const std::string& folder, int depth) -> void {
    // A ".git" folder, or the ".git" file of a linked worktree.
    if (statAt(parent, name + "/.git")) {
      roots.insert(folder);
      return;
    }
    if (depth >= options_.projectSearchDepth) return;
    std::expected<FileDescriptor, SystemError> opened = openAt(parent, name, listingFlags);
    if (!opened) return;
    std::optional<std::vector<Entry>> entries = readEntries(opened->get());
    if (!entries) return;
    for (const Entry& entry : *entries) {
      // A folder reached through a link is never searched: links can loop.
      if (!entry.isRealFolder() || entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
      self(self, opened->get(), entry.name, (folder == "/" ? std::string() : folder) + "/" + entry.name, depth + 1);
    }
  };
  for (const std::string& watched : watchedFolders) {
    const std::string folder = withoutTrailingSlash(expandTilde(watched));
    if (folder.empty() || holdsNul(folder)) continue;
    search(search, AT_FDCWD, folder, folder, 0);
  }
  return {roots.begin(), roots.end()};
}

// Every configuration-file path's pattern compiled once for the life of a
// value, split where its walk starts: at the home folder, at a project root
// (one compiled pattern serves every project), or at "/".
struct ConfigDiscovery::DiscoveryTable {
  enum class Start { home, fileSystemRoot, projectRoot, eachProject };
  struct Spec {
    const ToolSpec* tool = nullptr;
    const PathSpec* spec = nullptr;
    Start start = Start::fileSystemRoot;
    PatternWalk::Pattern pattern;  // eachProject ("{project}name"): made per root
  };
  std::once_flag once;
  std::vector<Spec> specs;  // in the pack's order, which is the order records take their paths' ids in
};

const ConfigDiscovery::DiscoveryTable& ConfigDiscovery::discoveryTable() const {
  DiscoveryTable& table = *discoveryTable_;
  std::call_once(table.once, [&] {
    Walk walk(*this);
    for (const ToolSpec& tool : pack_->tools) {
      for (const PathSpec& spec : tool.configFiles) {
        const std::string_view path = spec.path;
        const std::string_view belowRoot = path.starts_with(projectToken) ? path.substr(projectToken.size()) : "";
        DiscoveryTable::Spec entry{&tool, &spec, DiscoveryTable::Start::fileSystemRoot, {}};
        entry.pattern.key = table.specs.size();
        if (spec.scope != PathScope::project) {
          const bool splitsAtHome = path == "~" || path.starts_with("~/");
          if (splitsAtHome) entry.start = DiscoveryTable::Start::home;
          entry.pattern.segments = walk.compile(splitsAtHome ? path.substr(1) : path);
        } else if (path.starts_with(projectToken) && (belowRoot.empty() || belowRoot.starts_with('/'))) {
          entry.start = DiscoveryTable::Start::projectRoot;
          entry.pattern.segments = walk.compile(belowRoot);
        } else if (path.starts_with(projectToken)) {
          // "{project}name": the root's last folder and the name are one segment.
          entry.start = DiscoveryTable::Start::eachProject;
        } else {
          entry.pattern.segments = walk.compile(expandTilde(path));
        }
        // A pattern with a segment that doesn't compile matches nothing:
        // it is never walked.
        if (std::any_of(entry.pattern.segments.begin(), entry.pattern.segments.end(),
                        [](const Segment& segment) { return segment.kind == Segment::Kind::invalid; })) {
          continue;
        }
        table.specs.push_back(std::move(entry));
      }
    }
  });
  return table;
}

std::vector<DiscoveredFile> ConfigDiscovery::discover(const std::vector<std::string>& projectRoots,
                                                      bool includeManaged, bool includeGlobal) const {
  const DiscoveryTable& table = discoveryTable();
  using Start = DiscoveryTable::Start;
  constexpr std::size_t noRoot = std::numeric_limits<std::size_t>::max();

  // One job per walk start: the home folder, "/", and each project root.
  // Jobs run side by side and each keeps its own matches, so what they find
  // is put together in the same order however the threads took turns.
  struct Run {
    std::string base;
    std::vector<const PatternWalk::Pattern*> patterns;
  };
  struct Job {
    std::size_t root = noRoot;
    std::vector<Run> runs;
    std::vector<PatternWalk::Match> matches;
  };
  std::vector<Job> jobs(2);
  jobs[0].runs.push_back(Run{walkBase(options_.home), {}});
  jobs[1].runs.push_back(Run{"", {}});
  std::vector<const PatternWalk::Pattern*> belowEachRoot, fromRootEachProject;
  std::vector<const DiscoveryTable::Spec*> eachProject;
  for (const DiscoveryTable::Spec& entry : table.specs) {
    const PathScope scope = entry.spec->scope;
    const bool wanted = scope == PathScope::project ? !projectRoots.empty()
                        : scope == PathScope::global ? includeGlobal
                                                     : includeManaged;
    if (!wanted) continue;
    switch (entry.start) {
      case Start::home: jobs[0].runs[0].patterns.push_back(&entry.pattern); break;
      case Start::fileSystemRoot:
        (scope == PathScope::project ? fromRootEachProject : jobs[1].runs[0].patterns).push_back(&entry.pattern);
        break;
      case Start::projectRoot: belowEachRoot.push_back(&entry.pattern); break;
      case Start::eachProject: eachProject.push_back(&entry); break;
    }
  }
  // Patterns that hold the root's own text are compiled here, before any
  // thread starts.
  std::vector<PatternWalk::Pattern> perRoot;
  perRoot.reserve(projectRoots.size() * eachProject.size());
  Walk walk(*this);
  for (std::size_t root = 0; root < projectRoots.size(); ++root) {
    Job job;
    job.root = root;
    job.runs.push_back(Run{walkBase(expandTilde(projectRoots[root])), belowEachRoot});
    Run fromFileSystemRoot{"", fromRootEachProject};
    for (const DiscoveryTable::Spec* entry : eachProject) {
      perRoot.push_back(
          PatternWalk::Pattern{walk.compile(resolvePattern(entry->spec->path, projectRoots[root])), entry->pattern.key});
      fromFileSystemRoot.patterns.push_back(&perRoot.back());
    }
    if (!fromFileSystemRoot.patterns.empty()) job.runs.push_back(std::move(fromFileSystemRoot));
    jobs.push_back(std::move(job));
  }

  // A folder whose listing is kept must have last changed before this.
  timespec settledBefore = {};
  ::clock_gettime(CLOCK_REALTIME, &settledBefore);
  settledBefore.tv_sec -= options_.listingSettleSeconds;
  const std::shared_ptr<const ListingCache::Table> kept = listingCache_->table();
  std::vector<ListingCache::Fresh> fresh(jobs.size());
  forEachConcurrently(jobs.size(), options_.walkThreads, [&](std::size_t index) {
    Job& job = jobs[index];
    for (const Run& run : job.runs) {
      if (!run.patterns.empty()) {
        PatternWalk(run.patterns, options_.globDepth, *kept, settledBefore, fresh[index], job.matches).run(run.base);
      }
    }
  });

  listingCache_->keep(fresh);

  // A path's record takes its kind, format and root from the first configured
  // path (in the pack's order, then the roots' order) that found it, and lists
  // every path id and tool that did.
  struct Found {
    std::string path;
    std::size_t key;
    std::size_t root;
  };
  std::vector<Found> found;
  for (Job& job : jobs) {
    for (PatternWalk::Match& match : job.matches) found.push_back({std::move(match.path), match.key, job.root});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (int order = a.path.compare(b.path); order != 0) return order < 0;
    return std::tie(a.key, a.root) < std::tie(b.key, b.root);
  });
  std::vector<DiscoveredFile> records;
  for (Found& each : found) {
    const DiscoveryTable::Spec& entry = table.specs[each.key];
    if (records.empty() || records.back().path != each.path) {
      std::optional<std::string> root;
      if (each.root != noRoot) root = projectRoots[each.root];
      records.push_back(newRecord(std::move(each.path), *entry.tool, *entry.spec, root));
      continue;
    }
    appendOnce(records.back().specIDs, entry.spec->id);
    appendOnce(records.back().tools, entry.tool->id);
  }
  return records;
}

std::optional<DiscoveredFile> ConfigDiscovery::classify(std::string_view path,
                                                        const std::optional<std::string>& projectRoot) const {
  ClassifyTable& table = *classifyTable_;
  std::call_once(table.once, [&] {
    for (const ToolSpec& tool : pack_->tools) {
      for (const auto* list : {&tool.configFiles, &tool.leftovers}) {
        for (const PathSpec& spec : *list) {
          ClassifyTable::Spec entry{&tool, &spec, std::nullopt, std::nullopt, {}};
          if (std::expected<Glob, GlobError> glob = Glob::compile(spec.path)) entry.whole = glob->matcher(options_.home);
          const std::string_view pattern = std::string_view(spec.path).substr(
              spec.path.starts_with(projectToken) ? projectToken.size() : 0);
          if (spec.path.starts_with(projectToken) && pattern.starts_with('/')) {
            if (std::expected<Glob, GlobError> glob = Glob::compile(pattern)) entry.belowRoot = glob->matcher(options_.home);
          }
          // Only a name after a "/" is literal ("~" alone is the home folder),
          // and only outside groups, which may span a "/".
          const std::size_t slash = pattern.rfind('/');
          const std::string_view last = slash == std::string_view::npos ? "" : pattern.substr(slash + 1);
          if (!last.empty() && !hasWildcard(last) && pattern.find_first_of("{}[]") == std::string_view::npos &&
              last.find('\0') == std::string_view::npos) {
            entry.literalEnding = std::string(last);
          }
          table.specs.push_back(std::move(entry));
        }
      }
    }
  });

  std::string rootPrefix;
  if (projectRoot) {
    rootPrefix = expandTilde(*projectRoot);
    while (rootPrefix.ends_with('/')) rootPrefix.pop_back();
  }
  std::optional<DiscoveredFile> record;
  for (const ClassifyTable::Spec& entry : table.specs) {
    const PathSpec& spec = *entry.spec;
    if (spec.scope == PathScope::project && !projectRoot) continue;
    if (!path.ends_with(entry.literalEnding)) continue;
    bool matches = false;
    if (projectRoot && spec.path.starts_with(projectToken)) {
      const std::string_view belowRoot = std::string_view(spec.path).substr(projectToken.size());
      if (belowRoot.empty()) {
        matches = path == rootPrefix || (rootPrefix.empty() && path == "/");
      } else if (belowRoot.starts_with('/')) {
        matches = entry.belowRoot && path.starts_with(rootPrefix) &&
                  entry.belowRoot->matches(path.substr(rootPrefix.size()));
      } else if (std::expected<Glob, GlobError> glob = Glob::compile(resolvePattern(spec.path, rootPrefix))) {
        matches = glob->matcher(options_.home).matches(path);
      }
    } else {
      matches = entry.whole && entry.whole->matches(path);
    }
    if (!matches) continue;
    if (!record) {
      record = newRecord(std::string(path), *entry.tool, spec, projectRoot);
      continue;
    }
    appendOnce(record->specIDs, spec.id);
    appendOnce(record->tools, entry.tool->id);
  }
  return record;
}

std::vector<std::string> ConfigDiscovery::glob(std::string_view pattern) const {
  Walk walk(*this);
  std::vector<std::string> results;
  walk.run("", 0, 0, walk.compile(pattern), results);
  return results;
}

}  // namespace lanternwick
