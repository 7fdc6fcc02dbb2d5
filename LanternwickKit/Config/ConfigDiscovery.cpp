#include "LanternwickKit/Config/ConfigDiscovery.hpp"

#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

namespace lanternwick {

namespace {

constexpr std::string_view projectToken = "{project}";

bool isSymbolicLink(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A folder's entries with what each is (a link is a link, not what it
// points to), in ascending text order; nothing when the folder can't be listed.
struct Entry {
  enum class Type { folder, link, other };
  std::string name;
  Type type = Type::other;

  bool isRealFolder() const { return type == Type::folder; }
};

// `missing` is set when the folder is known not to exist (or not to be a folder).
std::optional<std::vector<Entry>> listFolder(const std::string& folder, bool* missing = nullptr) {
  if (holdsNul(folder)) return std::nullopt;
  Handle<DIR, ::closedir> stream(::opendir(folder.c_str()));
  if (!stream) {
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  std::vector<Entry> entries;
  while (const struct dirent* item = ::readdir(stream.get())) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    Entry entry{std::string(name), Entry::Type::other};
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info = {};
      const std::string path = (folder == "/" ? std::string() : folder) + "/" + entry.name;
      if (::lstat(path.c_str(), &info) == 0) type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) entry.type = Entry::Type::folder;
    if (type == DT_LNK) entry.type = Entry::Type::link;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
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

// One glob walk, or the many walks of one discovery: wildcard segments are
// compiled once and every folder is listed once, however many patterns pass
// through it. The file system is taken to hold still for the length of it.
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
        if (level >= discovery_.globDepth || base.empty()) return;
        const std::optional<std::vector<Entry>>& entries = list(base).entries;
        if (!entries) return;
        for (const Entry& entry : *entries) {
          if (!entry.isRealFolder() || entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
          run(base + "/" + entry.name, index, level + 1, segments, results);
        }
        return;
      }
      case Segment::Kind::wildcard: {
        const std::optional<std::vector<Entry>>& entries = list(base.empty() ? "/" : base).entries;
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
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash + 1);
    if (slash == std::string::npos || name.empty() || name == "." || name == "..") return pathExists(path);
    const Listing& listing = list(slash == 0 ? "/" : path.substr(0, slash));
    if (listing.missing) return false;
    if (!listing.entries) return pathExists(path);
    const std::vector<Entry>* entries = &*listing.entries;
    auto found = std::lower_bound(entries->begin(), entries->end(), name,
                                  [](const Entry& entry, std::string_view wanted) { return entry.name < wanted; });
    if (found == entries->end() || found->name != name) return false;
    return found->type != Entry::Type::link || pathExists(path);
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
        matcher = glob->matcher(discovery_.home_);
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

  struct Listing {
    std::optional<std::vector<Entry>> entries;
    bool missing = false;  // the folder does not exist
  };

  const Listing& list(const std::string& folder) {
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
      Listing listing;
      listing.entries = listFolder(folder, &listing.missing);
      found = listings_.emplace(folder, std::move(listing)).first;
    }
    return found->second;
  }

  const ConfigDiscovery& discovery_;
  std::unordered_map<std::string, std::optional<Glob::Matcher>> matchers_;
  std::unordered_map<std::string, Listing> listings_;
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

ConfigDiscovery::ConfigDiscovery(const RulePack& pack, std::string home)
    : pack_(&pack), home_(withoutTrailingSlash(home)), classifyTable_(std::make_shared<ClassifyTable>()) {}

std::string ConfigDiscovery::expandTilde(std::string_view path) const { return lanternwick::expandTilde(path, home_); }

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
  // is searched for more repositories.
  auto search = [&](auto& self, const std::string& folder, int depth) -> void {
    if (pathExists(folder + "/.git")) {
      roots.insert(folder);
      return;
    }
    if (depth >= projectSearchDepth) return;
    std::optional<std::vector<Entry>> entries = listFolder(folder);
    if (!entries) return;
    for (const Entry& entry : *entries) {
      if (entry.name.starts_with('.') || isSkippedFolderName(entry.name)) continue;
      const std::string path = (folder == "/" ? std::string() : folder) + "/" + entry.name;
      // A folder reached through a link is never searched: links can loop.
      struct stat info = {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || isSymbolicLink(path)) continue;
      self(self, path, depth + 1);
    }
  };
  for (const std::string& watched : watchedFolders) {
    const std::string folder = withoutTrailingSlash(expandTilde(watched));
    if (folder.empty() || holdsNul(folder)) continue;
    search(search, folder, 0);
  }
  return {roots.begin(), roots.end()};
}

std::vector<DiscoveredFile> ConfigDiscovery::discover(const std::vector<std::string>& projectRoots,
                                                      bool includeManaged, bool includeGlobal) const {
  Walk walk(*this);
  std::vector<DiscoveredFile> records;
  std::unordered_map<std::string, std::size_t> indexByPath;
  std::vector<std::string> matches;
  const std::string homeBase = walkBase(home_);
  std::vector<std::string> rootBases;
  for (const std::string& root : projectRoots) rootBases.push_back(walkBase(expandTilde(root)));

  auto add = [&](const ToolSpec& tool, const PathSpec& spec, const std::optional<std::string>& root) {
    for (std::string& path : matches) {
      auto [found, isNew] = indexByPath.try_emplace(path, records.size());
      if (isNew) {
        records.push_back(newRecord(std::move(path), tool, spec, root));
        continue;
      }
      DiscoveredFile& record = records[found->second];
      appendOnce(record.specIDs, spec.id);
      appendOnce(record.tools, tool.id);
    }
  };

  for (const ToolSpec& tool : pack_->tools) {
    for (const PathSpec& spec : tool.configFiles) {
      const bool wanted = spec.scope == PathScope::project ? !projectRoots.empty()
                          : spec.scope == PathScope::global ? includeGlobal
                                                            : includeManaged;
      if (!wanted) continue;
      const std::string_view path = spec.path;
      const std::string_view belowRoot = path.starts_with(projectToken) ? path.substr(projectToken.size()) : "";
      const bool splitsAtRoot = path.starts_with(projectToken) && (belowRoot.empty() || belowRoot.starts_with('/'));
      const bool splitsAtHome = path == "~" || path.starts_with("~/");

      if (spec.scope != PathScope::project) {
        matches.clear();
        if (splitsAtHome) {
          walk.run(homeBase, 0, 0, walk.compile(path.substr(1)), matches);
        } else {
          walk.run("", 0, 0, walk.compile(path), matches);
        }
        add(tool, spec, std::nullopt);
        continue;
      }
      // Compiled once for every root.
      const Walk::Pattern pattern = walk.compile(splitsAtRoot ? belowRoot : path);
      for (std::size_t index = 0; index < projectRoots.size(); ++index) {
        matches.clear();
        if (splitsAtRoot) {
          walk.run(rootBases[index], 0, 0, pattern, matches);
        } else if (path.starts_with(projectToken)) {
          // "{project}name": the root's last folder and the name are one segment.
          walk.run("", 0, 0, walk.compile(resolvePattern(path, projectRoots[index])), matches);
        } else {
          walk.run("", 0, 0, walk.compile(expandTilde(path)), matches);
        }
        add(tool, spec, projectRoots[index]);
      }
    }
  }
  std::sort(records.begin(), records.end(),
            [](const DiscoveredFile& a, const DiscoveredFile& b) { return a.path < b.path; });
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
          if (std::expected<Glob, GlobError> glob = Glob::compile(spec.path)) entry.whole = glob->matcher(home_);
          const std::string_view pattern = std::string_view(spec.path).substr(
              spec.path.starts_with(projectToken) ? projectToken.size() : 0);
          if (spec.path.starts_with(projectToken) && pattern.starts_with('/')) {
            if (std::expected<Glob, GlobError> glob = Glob::compile(pattern)) entry.belowRoot = glob->matcher(home_);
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
        matches = glob->matcher(home_).matches(path);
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
