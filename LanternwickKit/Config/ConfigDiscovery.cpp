#include "LanternwickKit/Config/ConfigDiscovery.hpp"

#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/Document/Glob.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <tuple>

namespace lanternwick {

namespace {

constexpr std::string_view projectToken = "{project}";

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

// Every spec's pattern compiled once for the life of a value, for classify.
// A spec written "{project}/..." is split at the root: the root is compared
// as text and only the rest is a pattern, so one compiled glob serves every
// project and a root holding "[" or "{" is still just a folder name.
struct ConfigDiscovery::ClassifyTable {
  struct Spec {
    const ToolSpec* tool = nullptr;
    const PathSpec* spec = nullptr;
    std::optional<Glob::Matcher> whole;      // the path as written, "~" for the home folder
    std::optional<Glob::Matcher> belowRoot;  // what follows "{project}" when that starts with "/"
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
      folderGlob_({.home = options_.home,
                   .globDepth = options_.globDepth,
                   .listingSettleSeconds = options_.listingSettleSeconds}),
      classifyTable_(std::make_shared<ClassifyTable>()),
      discoveryTable_(std::make_shared<DiscoveryTable>()) {}

std::size_t ConfigDiscovery::keptListingCount() const { return folderGlob_.keptListingCount(); }

std::string ConfigDiscovery::expandTilde(std::string_view path) const {
  return lanternwick::expandTilde(path, options_.home);
}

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
    std::expected<FileDescriptor, SystemError> opened = openAt(parent, name, folderListingFlags);
    if (!opened) return;
    std::optional<std::vector<FolderEntry>> entries = sortedFolderEntries(opened->get());
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
      // A folder reached through a link is never searched: links can loop.
      if (!entry.isRealFolder() || entry.name.starts_with('.') || FolderGlob::isSkippedFolderName(entry.name)) {
        continue;
      }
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
    FolderGlob::Pattern pattern;  // eachProject ("{project}name"): made per root
  };
  std::once_flag once;
  std::vector<Spec> specs;  // in the pack's order, which is the order records take their paths' ids in
};

const ConfigDiscovery::DiscoveryTable& ConfigDiscovery::discoveryTable() const {
  DiscoveryTable& table = *discoveryTable_;
  std::call_once(table.once, [&] {
    std::vector<DiscoveryTable::Spec> specs;
    std::vector<std::string> patterns;
    for (const ToolSpec& tool : pack_->tools) {
      for (const PathSpec& spec : tool.configFiles) {
        const std::string_view path = spec.path;
        const std::string_view belowRoot = path.starts_with(projectToken) ? path.substr(projectToken.size()) : "";
        DiscoveryTable::Spec entry{&tool, &spec, DiscoveryTable::Start::fileSystemRoot, {}};
        std::string pattern;
        if (spec.scope != PathScope::project) {
          const bool splitsAtHome = path == "~" || path.starts_with("~/");
          if (splitsAtHome) entry.start = DiscoveryTable::Start::home;
          pattern = splitsAtHome ? path.substr(1) : path;
        } else if (path.starts_with(projectToken) && (belowRoot.empty() || belowRoot.starts_with('/'))) {
          entry.start = DiscoveryTable::Start::projectRoot;
          pattern = belowRoot;
        } else if (path.starts_with(projectToken)) {
          // "{project}name": the root's last folder and the name are one segment.
          entry.start = DiscoveryTable::Start::eachProject;
        } else {
          pattern = expandTilde(path);
        }
        specs.push_back(std::move(entry));
        patterns.push_back(std::move(pattern));
      }
    }
    std::vector<FolderGlob::Pattern> compiled = folderGlob_.compile(patterns);
    for (std::size_t index = 0; index < specs.size(); ++index) {
      // A pattern with a segment that doesn't compile matches nothing: it is
      // never walked.
      if (compiled[index].matchesNothing()) continue;
      specs[index].pattern = std::move(compiled[index]);
      specs[index].pattern.key = table.specs.size();
      table.specs.push_back(std::move(specs[index]));
    }
  });
  return table;
}

std::vector<DiscoveredFile> ConfigDiscovery::discover(const std::vector<std::string>& projectRoots, bool includeManaged,
                                                      bool includeGlobal) const {
  const DiscoveryTable& table = discoveryTable();
  using Start = DiscoveryTable::Start;
  using Run = FolderGlob::Run;
  constexpr std::size_t noRoot = std::numeric_limits<std::size_t>::max();

  // One job per walk start: the home folder, "/", and each project root.
  // Jobs run side by side and each keeps its own matches, so what they find
  // is put together in the same order however the threads took turns.
  std::vector<std::vector<Run>> jobs(2);
  std::vector<std::size_t> jobRoots{noRoot, noRoot};
  jobs[0].push_back(Run{options_.home, {}});
  jobs[1].push_back(Run{"", {}});
  std::vector<const FolderGlob::Pattern*> belowEachRoot, fromRootEachProject;
  std::vector<const DiscoveryTable::Spec*> eachProject;
  for (const DiscoveryTable::Spec& entry : table.specs) {
    const PathScope scope = entry.spec->scope;
    const bool wanted = scope == PathScope::project  ? !projectRoots.empty()
                        : scope == PathScope::global ? includeGlobal
                                                     : includeManaged;
    if (!wanted) continue;
    switch (entry.start) {
      case Start::home: jobs[0][0].patterns.push_back(&entry.pattern); break;
      case Start::fileSystemRoot:
        (scope == PathScope::project ? fromRootEachProject : jobs[1][0].patterns).push_back(&entry.pattern);
        break;
      case Start::projectRoot: belowEachRoot.push_back(&entry.pattern); break;
      case Start::eachProject: eachProject.push_back(&entry); break;
    }
  }
  // Patterns that hold the root's own text are compiled here, before any
  // thread starts.
  std::vector<std::string> perRootText;
  perRootText.reserve(projectRoots.size() * eachProject.size());
  for (const std::string& root : projectRoots) {
    for (const DiscoveryTable::Spec* entry : eachProject)
      perRootText.push_back(resolvePattern(entry->spec->path, root));
  }
  std::vector<FolderGlob::Pattern> perRoot = folderGlob_.compile(perRootText);
  for (std::size_t root = 0; root < projectRoots.size(); ++root) {
    std::vector<Run> job{Run{expandTilde(projectRoots[root]), belowEachRoot}};
    Run fromFileSystemRoot{"", fromRootEachProject};
    for (std::size_t each = 0; each < eachProject.size(); ++each) {
      FolderGlob::Pattern& pattern = perRoot[root * eachProject.size() + each];
      pattern.key = eachProject[each]->pattern.key;
      fromFileSystemRoot.patterns.push_back(&pattern);
    }
    if (!fromFileSystemRoot.patterns.empty()) job.push_back(std::move(fromFileSystemRoot));
    jobs.push_back(std::move(job));
    jobRoots.push_back(root);
  }

  std::vector<std::vector<FolderGlob::Match>> matches = folderGlob_.walkTogether(jobs, options_.walkThreads);

  // A path's record takes its kind, format and root from the first configured
  // path (in the pack's order, then the roots' order) that found it, and lists
  // every path id and tool that did.
  struct Found {
    std::string path;
    std::size_t key;
    std::size_t root;
  };
  std::vector<Found> found;
  for (std::size_t job = 0; job < matches.size(); ++job) {
    for (FolderGlob::Match& match : matches[job]) found.push_back({std::move(match.path), match.key, jobRoots[job]});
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
          if (std::expected<Glob, GlobError> glob = Glob::compile(spec.path))
            entry.whole = glob->matcher(options_.home);
          const std::string_view pattern =
              std::string_view(spec.path).substr(spec.path.starts_with(projectToken) ? projectToken.size() : 0);
          if (spec.path.starts_with(projectToken) && pattern.starts_with('/')) {
            if (std::expected<Glob, GlobError> glob = Glob::compile(pattern))
              entry.belowRoot = glob->matcher(options_.home);
          }
          // Only a name after a "/" is literal ("~" alone is the home folder),
          // and only outside groups, which may span a "/".
          const std::size_t slash = pattern.rfind('/');
          const std::string_view last = slash == std::string_view::npos ? "" : pattern.substr(slash + 1);
          if (!last.empty() && !FolderGlob::hasWildcard(last) &&
              pattern.find_first_of("{}[]") == std::string_view::npos && last.find('\0') == std::string_view::npos) {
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
        matches =
            entry.belowRoot && path.starts_with(rootPrefix) && entry.belowRoot->matches(path.substr(rootPrefix.size()));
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

}  // namespace lanternwick
