#include "LanternwickKit/System/GitService.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/FolderRemoval.hpp"
#include "LanternwickKit/Platform/Handle.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <git2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace lanternwick {

namespace {

using Repository = Handle<git_repository, git_repository_free>;
using Reference = Handle<git_reference, git_reference_free>;
using Object = Handle<git_object, git_object_free>;
using Commit = Handle<git_commit, git_commit_free>;
using StatusList = Handle<git_status_list, git_status_list_free>;
using Config = Handle<git_config, git_config_free>;
using Worktree = Handle<git_worktree, git_worktree_free>;

// libgit2 keeps program-wide state (its settings, thread-local errors) that is
// set up once and kept for the life of the program.
void startLibrary() {
  static const bool started = [] {
    git_libgit2_init();
    return true;
  }();
  (void)started;
}

// The repository whose checkout (or, for a bare one, whose git folder) is
// `folder` itself: never one found above it, and never one named by GIT_DIR.
// libgit2 refuses, as git does, a repository another user owns.
bool hasOnlyRegularFiles(const std::string& folder);

std::optional<Repository> openRepository(const std::string& folder) {
  if (folder.empty() || folder.find('\0') != std::string::npos) return std::nullopt;
  if (!hasOnlyRegularFiles(folder)) return std::nullopt;
  startLibrary();
  git_repository* opened = nullptr;
  if (git_repository_open_ext(&opened, folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    return std::nullopt;
  }
  return Repository(opened);
}

std::optional<Date> modificationDate(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  if (!info) return std::nullopt;
  auto sinceEpoch = std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(sinceEpoch));
}

std::optional<Date> newest(std::initializer_list<std::optional<Date>> dates) {
  std::optional<Date> result;
  for (const auto& date : dates) {
    if (date && (!result || *date > *result)) result = date;
  }
  return result;
}

// Git's text trimmed of white space and newlines at both ends.
std::string trimmed(std::string_view text) { return std::string(trimmedWhiteSpace(text)); }

std::vector<std::string_view> pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// A ref with a part that starts with "-" ("refs/heads/--output=x") reads as an
// option wherever its name reaches a command line: it is never used.
bool looksLikeAnOption(std::string_view name) {
  for (std::string_view part : pieces(name, "/")) {
    if (part.starts_with('-')) return true;
  }
  return name.empty();
}

bool referenceExists(git_repository* repository, const std::string& name) {
  git_oid id;
  return git_reference_name_to_id(&id, repository, name.c_str()) == 0;
}

// The shortest name git's own lookup ("main" before "refs/heads/main") takes
// back to `fullName`, as git shortens names: a shorter form is used only when
// no form git tries before it names another ref.
std::string shortName(git_repository* repository, const std::string& fullName) {
  struct Rule {
    std::string_view prefix;
    std::string_view suffix;
  };
  static constexpr Rule rules[] = {{"", ""},
                                   {"refs/", ""},
                                   {"refs/tags/", ""},
                                   {"refs/heads/", ""},
                                   {"refs/remotes/", ""},
                                   {"refs/remotes/", "/HEAD"}};
  constexpr std::size_t ruleCount = std::size(rules);
  for (std::size_t rule = ruleCount - 1; rule > 0; --rule) {
    const auto [prefix, suffix] = rules[rule];
    if (fullName.size() <= prefix.size() + suffix.size() || !fullName.starts_with(prefix) ||
        !fullName.ends_with(suffix)) {
      continue;
    }
    const std::string candidate = fullName.substr(prefix.size(), fullName.size() - prefix.size() - suffix.size());
    bool ambiguous = false;
    for (std::size_t earlier = 0; earlier < rule && !ambiguous; ++earlier) {
      const std::string expanded = std::string(rules[earlier].prefix) + candidate + std::string(rules[earlier].suffix);
      ambiguous = referenceExists(repository, expanded);
    }
    if (!ambiguous) return candidate;
  }
  return fullName;
}

std::optional<git_oid> commitOf(git_reference* reference) {
  git_object* peeled = nullptr;
  if (git_reference_peel(&peeled, reference, GIT_OBJECT_COMMIT) != 0) return std::nullopt;
  Object owned(peeled);
  return *git_object_id(peeled);
}

std::optional<git_oid> commitOfReference(git_repository* repository, const std::string& fullName) {
  git_reference* found = nullptr;
  if (git_reference_lookup(&found, repository, fullName.c_str()) != 0) return std::nullopt;
  Reference owned(found);
  return commitOf(found);
}

// The commit a branch name resolves to, as git resolves a name given alone.
std::optional<git_oid> commitNamed(git_repository* repository, const std::string& name) {
  if (looksLikeAnOption(name) || name.find('\0') != std::string::npos) return std::nullopt;
  git_reference* found = nullptr;
  if (git_reference_dwim(&found, repository, name.c_str()) != 0) return std::nullopt;
  Reference owned(found);
  return commitOf(found);
}

std::optional<git_oid> headCommit(git_repository* repository) {
  git_reference* head = nullptr;
  if (git_repository_head(&head, repository) != 0) return std::nullopt;
  Reference owned(head);
  return commitOf(head);
}

std::optional<Date> commitDate(git_repository* repository, const git_oid& id) {
  git_commit* found = nullptr;
  if (git_commit_lookup(&found, repository, &id) != 0) return std::nullopt;
  Commit owned(found);
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(git_commit_time(found))));
}

std::optional<Date> headDate(git_repository* repository) {
  auto head = headCommit(repository);
  if (!head) return std::nullopt;
  return commitDate(repository, *head);
}

std::string hexadecimal(const git_oid& id) {
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, &id);
  return text;
}

// The branch HEAD names (even one without commits yet); none when detached.
std::optional<std::string> headBranch(git_repository* repository) {
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, repository, "HEAD") != 0) return std::nullopt;
  Reference owned(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) return std::nullopt;
  return std::string(git_reference_symbolic_target(head));
}

// (short name, full name) of the remote's default branch and of whichever of
// main, master, trunk and develop exist.
std::vector<std::pair<std::string, std::string>> baseReferences(git_repository* repository) {
  std::vector<std::pair<std::string, std::string>> found;
  git_reference* remoteHead = nullptr;
  if (git_reference_lookup(&remoteHead, repository, "refs/remotes/origin/HEAD") == 0) {
    Reference owned(remoteHead);
    if (git_reference_type(remoteHead) == GIT_REFERENCE_SYMBOLIC) {
      const std::string target = git_reference_symbolic_target(remoteHead);
      found.emplace_back(shortName(repository, target), target);
    }
  }
  for (const char* name : {"main", "master", "trunk", "develop"}) {
    const std::string fullName = std::string("refs/heads/") + name;
    if (referenceExists(repository, fullName)) found.emplace_back(shortName(repository, fullName), fullName);
  }
  std::erase_if(found,
                [](const auto& names) { return looksLikeAnOption(names.first) || looksLikeAnOption(names.second); });
  return found;
}

// Whether the index holds `relative` itself or a file below it.
bool indexHolds(git_index* index, std::string_view relative) {
  if (relative.empty()) return git_index_entrycount(index) > 0;
  const std::string prefix(relative);
  std::size_t position = 0;
  if (git_index_find_prefix(&position, index, prefix.c_str()) != 0) return false;
  const std::size_t count = git_index_entrycount(index);
  // Entries are in byte order: "a.json" and "a-b/x" can come between "a" and "a/x".
  for (; position < count; ++position) {
    const git_index_entry* entry = git_index_get_byindex(index, position);
    if (entry == nullptr) break;
    std::string_view path = entry->path;
    if (!path.starts_with(relative)) break;
    if (path.size() == relative.size() || path[relative.size()] == '/') return true;
  }
  return false;
}

// Whether the ignore and attribute files of the checkout folder `folder`
// (ending in "/") can be read without waiting: each is missing, a folder
// (which libgit2 passes over) or a regular file, a link followed. libgit2
// opens them blocking once a stat says they aren't folders, so a FIFO would
// hold its thread for ever. Asked by path, as libgit2 asks: a folder that
// can be searched but not listed still has its files read.
bool ruleFilesCantBlock(const std::string& folder) {
  for (const char* name : {".gitignore", ".gitattributes"}) {
    auto info = statAt(AT_FDCWD, folder + name);
    if (info && !S_ISREG(info->st_mode) && !S_ISDIR(info->st_mode)) return false;
  }
  return true;
}

// Whether the ignore and attribute files of every folder a status of the
// checkout enters can be read without waiting: the top, and below it each
// folder that holds a tracked file or isn't ignored (git's own folders and
// links are never entered). Walked from the top down, so a folder is asked
// about only with the ignore files above it checked. A file swapped for a
// FIFO after the walk still meets the time limit.
bool checkoutCantBlock(git_repository* repository) {
  const char* workdir = git_repository_workdir(repository);
  if (workdir == nullptr) return true;
  git_index* index = nullptr;
  if (git_repository_index(&index, repository) != 0) return false;
  Handle<git_index, git_index_free> ownedIndex(index);
  const std::string top = withoutTrailingSlash(workdir) + "/";
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    if (!ruleFilesCantBlock(top + relative)) return false;
    // A folder that can't be listed can't be entered by libgit2 either.
    auto folder = openAt(AT_FDCWD, top + relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) continue;
    std::vector<std::string> below;
    const bool read = forEachFolderEntry(folder->get(), [&](std::string_view name, unsigned char type) {
      if (name == "." || name == ".." || name == ".git") return;
      if (type == DT_UNKNOWN) {
        auto info = statAt(folder->get(), std::string(name), false);
        if (info && S_ISDIR(info->st_mode)) type = DT_DIR;
      }
      if (type == DT_DIR) below.push_back(relative + std::string(name));
    });
    if (!read) return false;
    for (std::string& child : below) {
      int ignored = 0;
      if (!indexHolds(index, child) && git_ignore_path_is_ignored(&ignored, repository, (child + "/").c_str()) == 0 &&
          ignored == 1) {
        continue;
      }
      pending.push_back(std::move(child) + "/");
    }
  }
  return true;
}

// Whether the ignore and attribute files of the checkout's folders that hold
// `relative` (its top and each folder on the way) can be read without
// waiting: those are what libgit2 reads to tell whether the path is ignored.
bool rulesOnTheWayCantBlock(git_repository* repository, std::string_view relative) {
  const char* workdir = git_repository_workdir(repository);
  if (workdir == nullptr) return true;
  const std::string top = withoutTrailingSlash(workdir) + "/";
  for (std::size_t end = 0; end != std::string_view::npos; end = relative.find('/', end + 1)) {
    const std::string folder = end == 0 ? top : top + std::string(relative.substr(0, end)) + "/";
    if (!ruleFilesCantBlock(folder)) return false;
  }
  return true;
}

// Everything status reports but what it is told to leave out, or nothing;
// nothing too when a file the status would read in the checkout could hold it.
std::optional<std::vector<const git_status_entry*>> statusEntries(git_repository* repository, unsigned int flags,
                                                                  git_status_show_t show, StatusList& list) {
  if (!checkoutCantBlock(repository)) return std::nullopt;
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = show;
  options.flags = flags;
  git_status_list* made = nullptr;
  if (git_status_list_new(&made, repository, &options) != 0) return std::nullopt;
  list.reset(made);
  std::vector<const git_status_entry*> entries;
  const std::size_t count = git_status_list_entrycount(made);
  for (std::size_t index = 0; index < count; ++index) entries.push_back(git_status_byindex(made, index));
  return entries;
}

const char* entryPath(const git_status_entry* entry) {
  const git_diff_delta* delta = entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
  return delta ? delta->new_file.path : nullptr;
}

// What "git status --porcelain --ignore-submodules=all" counts: one line for
// each changed, staged, conflicted or untracked entry (an untracked folder
// once). Renames are paired only between HEAD and the index, from stored
// objects alone, as git pairs them; the working files are read as they are,
// through no filter program. Submodules are not stepped into: git refuses to
// remove a worktree that holds one anyway, and libgit2 1.5 leaks memory
// reading their settings.
std::optional<std::int64_t> changeCount(git_repository* repository) {
  StatusList list;
  auto entries = statusEntries(
      repository,
      GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_EXCLUDE_SUBMODULES,
      GIT_STATUS_SHOW_INDEX_AND_WORKDIR, list);
  if (!entries) return std::nullopt;
  return static_cast<std::int64_t>(std::ranges::count_if(*entries, [](const git_status_entry* entry) {
    return entry->status != GIT_STATUS_CURRENT && (entry->status & GIT_STATUS_IGNORED) == 0;
  }));
}

std::string relativeQuestion(std::string_view relative) {
  while (relative.ends_with('/')) relative.remove_suffix(1);
  return std::string(relative);
}

// Decimal digits alone, as git reads a count.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// A path with "." and ".." folded, read from `base` when it is relative.
std::string foldedPath(const std::string& base, std::string_view target) {
  const std::string whole = target.starts_with('/') ? std::string(target) : base + "/" + std::string(target);
  std::vector<std::string_view> kept;
  for (std::string_view piece : pieces(whole, "/")) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }
  std::string folded;
  for (std::string_view piece : kept) {
    folded += '/';
    folded += piece;
  }
  return folded.empty() ? std::string("/") : folded;
}

bool isSameFolder(const std::string& one, const std::string& other) {
  if (withoutTrailingSlash(one) == withoutTrailingSlash(other)) return true;
  auto first = statAt(AT_FDCWD, one);
  auto second = statAt(AT_FDCWD, other);
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

// Whether the index holds a submodule, whose checkout git refuses to remove
// with the worktree.
bool holdsSubmodule(git_repository* repository) {
  git_index* index = nullptr;
  if (git_repository_index(&index, repository) != 0) return true;
  Handle<git_index, git_index_free> owned(index);
  const std::size_t count = git_index_entrycount(index);
  for (std::size_t position = 0; position < count; ++position) {
    const git_index_entry* entry = git_index_get_byindex(index, position);
    if (entry != nullptr && entry->mode == GIT_FILEMODE_COMMIT) return true;
  }
  return false;
}

std::string recordsFolder(const std::string& repository) {
  return withoutTrailingSlash(repository) + "/.git/worktrees";
}

// "<repository>/.git/worktrees", with neither ".git" nor "worktrees" a link.
std::expected<FileDescriptor, SystemError> openWorktreeRecords(const std::string& repository) {
  auto top = openAt(AT_FDCWD, repository, O_RDONLY | O_DIRECTORY);
  if (!top) return std::unexpected(top.error());
  auto git = openAt(top->get(), ".git", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!git) return std::unexpected(git.error());
  return openAt(git->get(), "worktrees", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

// Removes the record `name` of the open records folder (at `recordsPath`)
// when it is a real folder whose "gitdir" names one of `worktrees` (with
// "/.git" after it), that ".git" is gone and the record isn't locked.
void dropStaleRecord(int records, const std::string& recordsPath, const std::string& name,
                     const std::set<std::string>& worktrees) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
  auto record = openAt(records, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!record) return;
  auto gitdir = readFileAt(record->get(), "gitdir", 4096);
  if (!gitdir || !isValidUTF8(*gitdir)) return;
  std::string dotGit = foldedPath(recordsPath + "/" + name, trimmedWhiteSpace(*gitdir));
  if (!dotGit.ends_with("/.git")) return;
  const std::string folder = dotGit.substr(0, dotGit.size() - 5);
  if (!worktrees.contains(folder)) return;
  if (statAt(AT_FDCWD, dotGit, false) || statAt(record->get(), "locked", false)) return;
  record->reset();
  (void)removeFolderAt(records, name);
}

// Whether what is at `path` (a link followed) is missing or a regular file.
bool isAbsentOrRegular(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  if (!info) return info.error().errorNumber == ENOENT || info.error().errorNumber == ENOTDIR;
  return S_ISREG(info->st_mode);
}

// One "key = value" of a git configuration file: its section (lowercased,
// without a subsection), its key (lowercased) and its value as git reads it
// (none for a key given alone).
struct ConfigEntry {
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

// The entries of a git configuration file, read as git's syntax has it:
// headers ("[section]", "[section \"sub\"]", "[section.sub]"), keys after a
// header on its line, quotes taken out of values and "#" or ";" starting a
// comment outside them, escapes undone, a line ending in a backslash
// continued, white space at a value's ends dropped. Nothing for a text git
// would refuse or may read otherwise (an escape it doesn't know, a quote left
// open, a line it can't place): such a file is refused, not guessed.
std::optional<std::vector<ConfigEntry>> configEntries(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\r';
  };
  const auto isKeyCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  std::vector<ConfigEntry> entries;
  std::string section;
  std::size_t at = 0;
  const auto skipLine = [&] {
    while (at < text.size() && text[at] != '\n') ++at;
  };
  while (at < text.size()) {
    const char c = text[at];
    if (isSpace(c) || c == '\n') {
      ++at;
    } else if (c == '#' || c == ';') {
      skipLine();
    } else if (c == '[') {
      const std::size_t nameStart = ++at;
      while (at < text.size() && (isKeyCharacter(text[at]) || text[at] == '.')) ++at;
      const std::string_view name = text.substr(nameStart, at - nameStart);
      section = lowercased(name.substr(0, name.find('.')));
      if (at < text.size() && text[at] == ' ') {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size() || text[at] != '"') return std::nullopt;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
          if (text[at] == '\\' || text[at] == '\n') return std::nullopt;
        }
        ++at;
      }
      if (section.empty() || at >= text.size() || text[at] != ']') return std::nullopt;
      ++at;
    } else if (isKeyCharacter(c)) {
      ConfigEntry entry{section, {}, std::nullopt};
      while (at < text.size() && isKeyCharacter(text[at])) entry.key += text[at++];
      entry.key = lowercased(entry.key);
      while (at < text.size() && isSpace(text[at])) ++at;
      if (at < text.size() && text[at] == '=') {
        ++at;
        std::string value;
        std::size_t spaces = 0;
        bool quoted = false;
        bool started = false;
        for (; at < text.size() && text[at] != '\n'; ++at) {
          const char v = text[at];
          if (v == '\\') {
            // git's escapes, and a line continued; any other is an error to git.
            if (++at >= text.size()) return std::nullopt;
            static constexpr std::pair<char, char> escapes[] = {
                {'\\', '\\'}, {'"', '"'}, {'n', '\n'}, {'t', '\t'}, {'b', '\b'}};
            const auto escape = std::ranges::find(escapes, text[at], &std::pair<char, char>::first);
            if (text[at] == '\n') continue;
            if (escape == std::end(escapes)) return std::nullopt;
            started = true;
            value.append(spaces, ' ');
            spaces = 0;
            value += escape->second;
            continue;
          }
          if (!quoted && (v == '#' || v == ';')) {
            skipLine();
            break;
          }
          if (!quoted && isSpace(v)) {
            if (started) ++spaces;
            continue;
          }
          started = true;
          value.append(spaces, ' ');
          spaces = 0;
          if (v == '"') {
            quoted = !quoted;
          } else {
            value += v;
          }
        }
        if (quoted) return std::nullopt;
        entry.value = std::move(value);
      } else if (at < text.size() && text[at] != '\n' && text[at] != '#' && text[at] != ';') {
        return std::nullopt;
      }
      entries.push_back(std::move(entry));
    } else {
      return std::nullopt;
    }
  }
  return entries;
}

// The files a git configuration file names that libgit2 reads too: its
// includes (read on, up to a depth git allows too) and the repository's own
// ignore and attribute files. False when one is there and isn't a regular
// file, or when the file can't be read as git reads it.
bool configNamesOnlyRegularFiles(const std::string& file, int depth) {
  if (!isAbsentOrRegular(file)) return false;
  auto text = readFile(file, 1 << 20);
  if (!text) return text.error().errorNumber == ENOENT || text.error().errorNumber == ENOTDIR;
  if (depth > 10) return false;
  const std::optional<std::vector<ConfigEntry>> entries = configEntries(*text);
  if (!entries) return false;
  for (const ConfigEntry& entry : *entries) {
    const bool include = (entry.section == "include" || entry.section == "includeif") && entry.key == "path";
    const bool named = entry.section == "core" && (entry.key == "excludesfile" || entry.key == "attributesfile");
    if (!include && !named) continue;
    if (!entry.value || entry.value->empty()) continue;
    std::string target = *entry.value;
    if (target.find('\0') != std::string::npos) return false;
    if (target.starts_with("~/")) {
      target = homeFolder() + target.substr(1);
    } else if (!target.starts_with('/')) {
      target = parentFolder(file) + "/" + target;
    }
    if (include ? !configNamesOnlyRegularFiles(target, depth + 1) : !isAbsentOrRegular(target)) return false;
  }
  return true;
}

// Whether nothing below the folder `path` (a git folder, an objects folder)
// can hold an open: every entry is a folder, a regular file, a socket (which
// an open refuses at once) or a link to one of those. libgit2 opens the refs,
// loose objects, packs and worktree records it needs there, blocking. A
// folder reached twice (through a link) is read once.
bool holdsNothingThatBlocks(const std::string& path, std::set<std::pair<dev_t, ino_t>>& seen, int depth) {
  if (depth > 64) return false;
  auto folder = openAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
  if (!folder) return folder.error().errorNumber == ENOENT;
  auto info = statAt(folder->get(), "");
  if (!info) return false;
  if (!seen.emplace(info->st_dev, info->st_ino).second) return true;
  std::vector<std::string> folders;
  bool safe = true;
  const bool read = forEachFolderEntry(folder->get(), [&](std::string_view name, unsigned char type) {
    if (!safe || type == DT_REG || type == DT_SOCK) return;
    if (type == DT_DIR) {
      folders.emplace_back(name);
      return;
    }
    auto entry = statAt(folder->get(), std::string(name));
    if (!entry) {
      // A dangling link is read as missing.
      safe = entry.error().errorNumber == ENOENT;
    } else if (S_ISDIR(entry->st_mode)) {
      folders.emplace_back(name);
    } else {
      safe = S_ISREG(entry->st_mode) || S_ISSOCK(entry->st_mode);
    }
  });
  if (!read || !safe) return false;
  folder->reset();
  return std::ranges::all_of(
      folders, [&](const std::string& name) { return holdsNothingThatBlocks(path + "/" + name, seen, depth + 1); });
}

// The object folders "objects/info/alternates" names (one a line, relative to
// the objects folder), and theirs, checked as their own.
bool alternatesHoldNothingThatBlocks(const std::string& objects, std::set<std::pair<dev_t, ino_t>>& seen, int depth) {
  auto text = readFile(objects + "/info/alternates", 1 << 16);
  if (!text) return text.error().errorNumber == ENOENT || text.error().errorNumber == ENOTDIR;
  if (depth > 5) return false;
  for (std::string_view line : pieces(*text, "\n")) {
    if (line.empty() || line.starts_with('#')) continue;
    const std::string other = foldedPath(objects, line);
    if (!holdsNothingThatBlocks(other, seen, 0) || !alternatesHoldNothingThatBlocks(other, seen, depth + 1)) {
      return false;
    }
  }
  return true;
}

// Whether every file libgit2 opens when it opens the repository at `folder`
// and reads its state (its settings and what they include, HEAD, the index,
// refs, objects and worktree records, the top ignore and attribute files) is
// a regular file or missing: libgit2 opens files blocking, so a FIFO would
// hold it for ever.
bool hasOnlyRegularFiles(const std::string& folder) {
  const std::string dotGit = withoutTrailingSlash(folder) + "/.git";
  auto info = statAt(AT_FDCWD, dotGit);
  std::string gitDir;
  bool checkout = true;
  if (!info) {
    gitDir = folder;
    checkout = false;
  } else if (S_ISDIR(info->st_mode)) {
    gitDir = dotGit;
  } else if (S_ISREG(info->st_mode)) {
    auto named = GitService::resolveGitDir(folder);
    if (!named) return false;
    gitDir = *named;
  } else {
    return false;
  }
  std::string commonDir = gitDir;
  if (!isAbsentOrRegular(gitDir + "/commondir")) return false;
  if (auto common = readFile(gitDir + "/commondir", 4096)) commonDir = foldedPath(gitDir, trimmedWhiteSpace(*common));
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& dir : {gitDir, commonDir}) {
    if (!holdsNothingThatBlocks(dir, seen, 0)) return false;
    if (!alternatesHoldNothingThatBlocks(dir + "/objects", seen, 0)) return false;
    for (const char* name : {"config", "config.worktree"}) {
      if (!configNamesOnlyRegularFiles(dir + "/" + name, 0)) return false;
    }
  }
  if (checkout) {
    for (const char* name : {"/.gitignore", "/.gitattributes"}) {
      if (!isAbsentOrRegular(withoutTrailingSlash(folder) + name)) return false;
    }
  }
  return true;
}

// What changes when a repository at `folder` is changed: its folder, its
// ".git" and the state git keeps there (HEAD, the index, its settings, refs).
std::string changeState(const std::string& folder) {
  const std::string top = withoutTrailingSlash(folder);
  std::string gitDir = top + "/.git";
  if (auto named = GitService::resolveGitDir(top)) gitDir = *named;
  std::string state;
  for (const std::string& path : {top, top + "/.git", gitDir + "/HEAD", gitDir + "/index", gitDir + "/config",
                                  gitDir + "/commondir", gitDir + "/refs/heads", gitDir + "/packed-refs"}) {
    auto info = statAt(AT_FDCWD, path, false);
    if (!info) {
      state += "-\n";
      continue;
    }
    for (const auto number : {std::int64_t(info->st_dev), std::int64_t(info->st_ino), std::int64_t(info->st_size),
                              std::int64_t(info->st_mtim.tv_sec), std::int64_t(info->st_mtim.tv_nsec),
                              std::int64_t(info->st_ctim.tv_sec), std::int64_t(info->st_ctim.tv_nsec)}) {
      state += std::to_string(number) + ' ';
    }
    state += '\n';
  }
  return state;
}

// The repositories whose question ran past its time, each with the state it
// had then. A question left waiting keeps its thread until whatever holds it
// lets go, so such a repository is not asked again until it changes: one
// thread at most waits per repository state, however often a scan comes
// back. Program-wide, as the waiting threads are.
class TimedOutRepositories {
 public:
  static TimedOutRepositories& shared() {
    static TimedOutRepositories repositories;
    return repositories;
  }

  bool holds(const std::string& folder, const std::string& state) const {
    const std::lock_guard lock(mutex_);
    const auto found = stateByFolder_.find(folder);
    return found != stateByFolder_.end() && found->second == state;
  }

  void remember(const std::string& folder, const std::string& state) {
    const std::lock_guard lock(mutex_);
    stateByFolder_[folder] = state;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> stateByFolder_;
};

}  // namespace

template <typename Question, typename Result>
Result GitService::answerWithin(const std::string& folder, Question question, Result fallback) const {
  const std::string state = changeState(folder);
  if (TimedOutRepositories::shared().holds(folder, state)) return fallback;
  auto answer = KeptThreads::shared().start(std::move(question));
  const auto limit = std::chrono::duration<double>(std::max(options_.timeLimit, 0.001));
  if (answer.wait_for(limit) != std::future_status::ready) {
    TimedOutRepositories::shared().remember(folder, state);
    return fallback;
  }
  return answer.get();
}

std::optional<std::string> repositoryOfWorktreeGitDir(std::string_view gitDir) {
  std::size_t marker = gitDir.find("/.git/worktrees/");
  if (marker == std::string_view::npos) return std::nullopt;
  return std::string(gitDir.substr(0, marker));
}

std::vector<std::string> GitService::standardLocations() {
  return {"/usr/bin/git", "/home/linuxbrew/.linuxbrew/bin/git", "/usr/local/bin/git"};
}

std::optional<std::string> GitService::findGit(const std::vector<std::string>& locations) {
  for (const std::string& location : locations) {
    if (SystemFacts::isExecutableFile(location)) return location;
  }
  return std::nullopt;
}

GitService::GitService() : GitService(Options{}) {}

GitService::GitService(Options options) : options_(std::move(options)) {}

ProcessRunner::Environment GitService::withSafeGitSettings(ProcessRunner::Environment environment) {
  static constexpr std::pair<const char*, const char*> settings[] = {
      {"core.fsmonitor", "false"}, {"core.hooksPath", "/dev/null"}, {"log.showSignature", "false"}};
  // Settings the environment already gives are kept, ours after them; a count
  // git would refuse is replaced.
  std::int64_t count = 0;
  if (auto given = environment.find("GIT_CONFIG_COUNT"); given != environment.end()) {
    if (auto number = decimalInteger(given->second); number && *number < 10'000) count = *number;
  }
  for (const auto& [key, value] : settings) {
    environment["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
    environment["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
    ++count;
  }
  environment["GIT_CONFIG_COUNT"] = std::to_string(count);
  return environment;
}

// What the file system alone tells of a worktree: its repository, whether
// the link to it holds, the folder's date; changes unknown (counted as one).
WorktreeStatus GitService::fileSystemStatus(const std::string& worktree) {
  WorktreeStatus status;
  status.path = worktree;
  status.lastActivity = modificationDate(worktree);

  const std::optional<std::string> gitDir = resolveGitDir(worktree);
  if (!gitDir || !pathExists(*gitDir)) return status;
  const std::optional<std::string> repository = repositoryOfWorktreeGitDir(*gitDir);
  if (!repository || !pathExists(*repository + "/.git")) return status;
  status.repo = repository;
  status.isBroken = false;
  // Unknown counts as changed, so nothing treats the worktree as clean.
  status.changedFiles = 1;
  return status;
}

WorktreeStatus GitService::statusNow(const std::string& worktree) {
  WorktreeStatus status = fileSystemStatus(worktree);
  if (status.isBroken) return status;
  const std::optional<Date> folderDate = status.lastActivity;
  const std::string gitDir = *resolveGitDir(worktree);

  auto opened = openRepository(worktree);
  if (!opened) return status;
  git_repository* checkout = opened->get();
  if (auto changes = changeCount(checkout)) status.changedFiles = *changes;
  const std::optional<git_oid> head = headCommit(checkout);
  if (head) status.head = hexadecimal(*head);
  if (head && git_repository_head_detached(checkout) == 0) {
    if (auto branch = headBranch(checkout)) status.branch = shortName(checkout, *branch);
  }
  if (head) {
    // Branches are shared by every worktree of the repository.
    for (const auto& [name, fullName] : baseReferences(checkout)) {
      const std::optional<git_oid> base = commitOfReference(checkout, fullName);
      // As "merge-base --is-ancestor": a commit contains itself.
      if (base && (git_oid_equal(&*base, &*head) || git_graph_descendant_of(checkout, &*base, &*head) == 1)) {
        status.isMerged = true;
        break;
      }
    }
  }
  status.lastActivity =
      newest({folderDate, head ? commitDate(checkout, *head) : std::nullopt, modificationDate(gitDir + "/index"),
              modificationDate(gitDir + "/HEAD"), modificationDate(gitDir + "/logs/HEAD")});
  return status;
}

std::optional<std::vector<std::string>> GitService::ignoredPathsNow(const std::string& repository) {
  auto opened = openRepository(repository);
  if (!opened) return std::nullopt;
  // Untracked folders are looked into, so an ignored file inside one is found.
  StatusList list;
  auto entries = statusEntries(opened->get(),
                               GIT_STATUS_OPT_INCLUDE_IGNORED | GIT_STATUS_OPT_INCLUDE_UNTRACKED |
                                   GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_EXCLUDE_SUBMODULES,
                               GIT_STATUS_SHOW_WORKDIR_ONLY, list);
  if (!entries) return std::nullopt;
  std::vector<std::string> ignored;
  for (const git_status_entry* entry : *entries) {
    if ((entry->status & GIT_STATUS_IGNORED) == 0) continue;
    if (const char* path = entryPath(entry)) ignored.emplace_back(path);
  }
  return ignored;
}

bool GitService::isIgnored(const std::string& path, const std::string& repository) const {
  auto ignored = ignoredUntracked({path}, repository);
  return ignored && ignored->contains(path);
}

std::optional<std::set<std::string>> GitService::ignoredUntracked(const std::vector<std::string>& paths,
                                                                  const std::string& repository) const {
  // Only a path inside the repository can be asked about: a wrong slice would
  // ask about another path, and a false "ignored" lets a cleanup remove it.
  const std::string prefix = repository.ends_with('/') ? repository : repository + "/";
  std::vector<std::string> asked;
  std::vector<std::string> relatives;
  for (const std::string& path : paths) {
    if (repository.empty() || !path.starts_with(prefix) || path.size() == prefix.size()) continue;
    asked.push_back(path);
    relatives.push_back(path.substr(prefix.size()));
  }
  std::set<std::string> ignored;
  if (asked.empty()) return ignored;
  auto answers = fileStatuses(repository, relatives);
  if (!answers) return std::nullopt;
  for (std::size_t index = 0; index < asked.size(); ++index) {
    if ((*answers)[index] == GitFileStatus::untracked(true)) ignored.insert(asked[index]);
  }
  return ignored;
}

std::optional<std::vector<GitFileStatus>> GitService::fileStatusesNow(const std::string& repository,
                                                                      const std::vector<std::string>& relativePaths) {
  auto opened = openRepository(repository);
  if (!opened) return std::nullopt;
  git_index* index = nullptr;
  if (git_repository_index(&index, opened->get()) != 0) return std::nullopt;
  Handle<git_index, git_index_free> ownedIndex(index);
  std::vector<GitFileStatus> answers;
  answers.reserve(relativePaths.size());
  for (const std::string& asked : relativePaths) {
    const std::string relative = relativeQuestion(asked);
    if (!rulesOnTheWayCantBlock(opened->get(), relative)) return std::nullopt;
    if (relative.find('\0') != std::string::npos) {
      answers.push_back(GitFileStatus::untracked(false));
    } else if (indexHolds(index, relative)) {
      answers.push_back(GitFileStatus::tracked());
    } else {
      // Ignore rules are read as they stand on disk; a path inside an ignored
      // folder is ignored too.
      int ignored = 0;
      const bool known =
          !relative.empty() && git_ignore_path_is_ignored(&ignored, opened->get(), relative.c_str()) == 0;
      answers.push_back(GitFileStatus::untracked(known && ignored == 1));
    }
  }
  return answers;
}

std::optional<Date> GitService::lastActivityNow(const std::string& repository) {
  std::optional<Date> committed;
  if (auto opened = openRepository(repository)) committed = headDate(opened->get());
  return newest({committed, modificationDate(repository + "/.git/index"), modificationDate(repository + "/.git/HEAD"),
                 modificationDate(repository + "/.git/logs/HEAD")});
}

std::expected<void, GitError> GitService::removeWorktree(const std::string& worktree,
                                                         const std::string& repository) const {
  auto refused = [](std::string sentence) {
    return std::unexpected(GitError{std::move(sentence)});
  };
  const std::string path = withoutTrailingSlash(worktree);
  const std::string name = lastPathComponent(path);
  auto checked = statAt(AT_FDCWD, path);
  if (path.empty() || path.front() != '/' || name == "." || name == ".." || !checked || !S_ISDIR(checked->st_mode)) {
    return refused("It isn't a folder, so it was left alone.");
  }
  const std::optional<std::string> gitDir = resolveGitDir(path);
  const std::optional<std::string> owner = gitDir ? repositoryOfWorktreeGitDir(*gitDir) : std::nullopt;
  if (!owner || !isSameFolder(*owner, repository)) {
    return refused("It isn't a worktree of " + repository + ", so it was left alone.");
  }
  const std::string recordName = lastPathComponent(*gitDir);
  const std::string changed = "It changed while it was checked, so it was left alone.";

  // The folder read and deleted is one folder, opened once: its parent
  // without links (after resolving the path to it once), then the folder
  // itself, which must be the one looked at above. libgit2 reads it through
  // that descriptor, and it is emptied through it.
  auto parentPath = realPath(parentFolder(path));
  if (!parentPath) return refused(parentPath.error().message);
  auto parent = openFolderWithoutLinks(*parentPath);
  if (!parent) return refused(parent.error().message);
  auto folder = openAt(parent->get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  auto found = folder ? statAt(folder->get(), "") : std::unexpected(folder.error());
  auto readable = folder ? openAt(folder->get(), ".", O_RDONLY | O_DIRECTORY) : std::unexpected(folder.error());
  if (!found || !readable || found->st_dev != checked->st_dev || found->st_ino != checked->st_ino) {
    return refused(changed);
  }
  const std::string unreadable = "Its repository couldn't be read, so it was left alone.";
  const auto held = std::make_shared<FileDescriptor>(std::move(*readable));
  const std::optional<std::string> refusal = answerWithin(
      path,
      [held, unreadable]() -> std::optional<std::string> {
        auto opened = openRepository("/proc/self/fd/" + std::to_string(held->get()));
        if (!opened) return unreadable;
        const std::optional<std::int64_t> changes = changeCount(opened->get());
        if (!changes) return unreadable;
        if (*changes > 0) return "It has modified or untracked files, so it was left alone.";
        if (holdsSubmodule(opened->get())) return "It holds a submodule, so it was left alone.";
        return std::nullopt;
      },
      std::optional<std::string>(unreadable));
  if (refusal) return refused(*refusal);
  auto records = openWorktreeRecords(repository);
  if (!records) return refused("Its repository couldn't be read, so it was left alone.");
  if (statAt(records->get(), recordName + "/locked", false))
    return refused("It's locked in git, so it was left alone.");
  if (auto removed = removeFolderAt(parent->get(), name, folder->get()); !removed) {
    return refused(removed.error().errorNumber == ENOTDIR ? changed : removed.error().message);
  }
  dropStaleRecord(records->get(), recordsFolder(repository), recordName, {path, *parentPath + "/" + name});
  return {};
}

std::optional<bool> GitService::gitProgramIgnores(const std::string& path, const std::string& repository) const {
  const std::string prefix = repository.ends_with('/') ? repository : repository + "/";
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return std::nullopt;
  if (!options_.git) return std::nullopt;
  // Relative to "-C": check-ignore reads the rules of every folder on the way.
  // It runs no filter and, without the index, no fsmonitor; the settings on
  // the command line and in the environment outrank the repository's own, and
  // the time limit ends it should a file it reads never answer.
  const std::vector<std::string> arguments = {"-c",
                                              "core.fsmonitor=false",
                                              "-c",
                                              "core.hooksPath=/dev/null",
                                              "--no-optional-locks",
                                              "-C",
                                              repository,
                                              "check-ignore",
                                              "--no-index",
                                              "-q",
                                              "--",
                                              path.substr(prefix.size())};
  ProcessRunner::Environment environment = ProcessRunner::currentEnvironment();
  environment["GIT_OPTIONAL_LOCKS"] = "0";
  environment["GIT_TERMINAL_PROMPT"] = "0";
  environment["LC_ALL"] = "C";
  const auto output = ProcessRunner::run(*options_.git, arguments, std::nullopt,
                                         withSafeGitSettings(std::move(environment)), options_.timeLimit);
  if (!output || output->timedOut) return std::nullopt;
  if (output->status == 0) return true;
  if (output->status == 1) return false;
  return std::nullopt;
}

void GitService::pruneWorktrees(const std::string& repository, const std::vector<std::string>& worktreePaths) const {
  auto records = openWorktreeRecords(repository);
  if (!records) return;
  std::set<std::string> wanted;
  for (const std::string& path : worktreePaths) {
    const std::string folder = withoutTrailingSlash(path);
    wanted.insert(folder);
    wanted.insert(canonicalPath(parentFolder(folder)) + "/" + lastPathComponent(folder));
  }
  std::vector<std::string> names;
  if (!forEachFolderEntry(records->get(), [&](std::string_view name, unsigned char) { names.emplace_back(name); })) {
    return;
  }
  for (const std::string& name : names) dropStaleRecord(records->get(), recordsFolder(repository), name, wanted);
}

std::vector<std::string> GitService::baseCandidatesNow(const std::string& repository) {
  std::vector<std::string> candidates;
  auto opened = openRepository(repository);
  if (!opened) return candidates;
  for (auto& [name, fullName] : baseReferences(opened->get())) candidates.push_back(std::move(name));
  return candidates;
}

std::optional<std::string> GitService::defaultBase(const std::string& repository) const {
  std::vector<std::string> candidates = baseCandidates(repository);
  if (candidates.empty()) return std::nullopt;
  return candidates.front();
}

std::optional<std::pair<std::int64_t, std::int64_t>> GitService::aheadBehindNow(const std::string& worktree,
                                                                                const std::string& base) {
  auto opened = openRepository(worktree);
  if (!opened) return std::nullopt;
  const std::optional<git_oid> head = headCommit(opened->get());
  const std::optional<git_oid> baseCommit = commitNamed(opened->get(), base);
  if (!head || !baseCommit) return std::nullopt;
  std::size_t ahead = 0, behind = 0;
  if (git_graph_ahead_behind(&ahead, &behind, opened->get(), &*head, &*baseCommit) != 0) return std::nullopt;
  return std::pair{static_cast<std::int64_t>(ahead), static_cast<std::int64_t>(behind)};
}

std::vector<GitService::ListedWorktree> GitService::worktreeListNow(const std::string& repository) {
  auto opened = openRepository(repository);
  if (!opened) return {};
  // Asked from a linked worktree, the list is still the main repository's.
  if (git_repository_is_worktree(opened->get()) == 1) {
    const std::string shared = withoutTrailingSlash(git_repository_commondir(opened->get()));
    if (!shared.ends_with("/.git")) return {};
    opened = openRepository(shared.substr(0, shared.size() - 5));
    if (!opened) return {};
  }
  git_repository* main = opened->get();

  std::vector<ListedWorktree> result;
  ListedWorktree first;
  // git names the main worktree by the real path of the shared git folder.
  const std::string common = withoutTrailingSlash(git_repository_commondir(main));
  const std::string realCommon = canonicalPath(common);
  const bool bare = git_repository_is_bare(main) == 1;
  first.path = !bare && realCommon.ends_with("/.git") ? realCommon.substr(0, realCommon.size() - 5) : realCommon;
  if (!bare) {
    if (auto branch = headBranch(main))
      first.branch = branch->starts_with("refs/heads/") ? branch->substr(11) : *branch;
  }
  first.isMain = true;
  result.push_back(std::move(first));

  git_strarray names{};
  if (git_worktree_list(&names, main) != 0) return result;
  std::vector<ListedWorktree> linked;
  for (std::size_t index = 0; index < names.count; ++index) {
    git_worktree* found = nullptr;
    if (git_worktree_lookup(&found, main, names.strings[index]) != 0) continue;
    Worktree worktree(found);
    ListedWorktree listed;
    listed.path = git_worktree_path(found);
    listed.isLocked = git_worktree_is_locked(nullptr, found) > 0;
    // Read from the record itself, which stays when the folder is gone.
    const std::string record = common + "/worktrees/" + names.strings[index];
    if (auto head = readFile(record + "/HEAD", 4096); head && head->starts_with("ref: ")) {
      std::string branch = trimmed(std::string_view(*head).substr(5));
      listed.branch = branch.starts_with("refs/heads/") ? branch.substr(11) : branch;
    }
    // As git lists it: a record whose folder's ".git" is gone can be pruned,
    // unless it is locked.
    if (!listed.isLocked && !statAt(AT_FDCWD, listed.path + "/.git", false)) {
      listed.prunableReason = "gitdir file points to non-existent location";
    }
    linked.push_back(std::move(listed));
  }
  git_strarray_dispose(&names);
  std::ranges::sort(linked, {}, &ListedWorktree::path);
  result.insert(result.end(), std::make_move_iterator(linked.begin()), std::make_move_iterator(linked.end()));
  return result;
}

WorktreeStatus GitService::status(const std::string& worktree) const {
  return answerWithin(
      worktree, [worktree] { return statusNow(worktree); }, fileSystemStatus(worktree));
}

std::optional<std::vector<std::string>> GitService::ignoredPaths(const std::string& repository) const {
  return answerWithin(
      repository, [repository] { return ignoredPathsNow(repository); }, std::optional<std::vector<std::string>>());
}

std::optional<std::vector<GitFileStatus>> GitService::fileStatuses(
    const std::string& repository, const std::vector<std::string>& relativePaths) const {
  return answerWithin(
      repository, [repository, relativePaths] { return fileStatusesNow(repository, relativePaths); },
      std::optional<std::vector<GitFileStatus>>());
}

std::optional<Date> GitService::lastActivity(const std::string& repository) const {
  return answerWithin(
      repository, [repository] { return lastActivityNow(repository); }, std::optional<Date>());
}

std::vector<std::string> GitService::baseCandidates(const std::string& repository) const {
  return answerWithin(
      repository, [repository] { return baseCandidatesNow(repository); }, std::vector<std::string>());
}

std::optional<std::pair<std::int64_t, std::int64_t>> GitService::aheadBehind(const std::string& worktree,
                                                                             const std::string& base) const {
  return answerWithin(
      worktree, [worktree, base] { return aheadBehindNow(worktree, base); },
      std::optional<std::pair<std::int64_t, std::int64_t>>());
}

std::vector<GitService::ListedWorktree> GitService::worktreeList(const std::string& repository) const {
  return answerWithin(
      repository, [repository] { return worktreeListNow(repository); }, std::vector<ListedWorktree>());
}

std::vector<GitService::ListedWorktree> GitService::parseWorktreeList(std::string_view text) {
  std::vector<ListedWorktree> result;
  std::optional<ListedWorktree> current;
  auto close = [&] {
    if (!current) return;
    current->isMain = result.empty();
    result.push_back(std::move(*current));
    current.reset();
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      close();
      continue;
    }
    std::size_t space = line.find(' ');
    std::string_view key = line.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "worktree") {
      close();
      current = ListedWorktree{std::string(value), std::nullopt, false, false, std::nullopt};
    } else if (!current) {
      continue;
    } else if (key == "branch") {
      if (value.starts_with("refs/heads/")) value.remove_prefix(std::string_view("refs/heads/").size());
      current->branch = std::string(value);
    } else if (key == "locked") {
      current->isLocked = true;
    } else if (key == "prunable") {
      current->prunableReason = value.empty() ? std::string("folder is gone") : std::string(value);
    }
  }
  close();
  return result;
}

std::optional<std::string> GitService::resolveGitDir(const std::string& worktree) {
  const std::string dotGit = worktree + "/.git";
  auto info = statAt(AT_FDCWD, dotGit);
  if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
  auto contents = readFile(dotGit);
  if (!contents || !isValidUTF8(*contents)) return std::nullopt;
  std::size_t marker = contents->find("gitdir: ");
  if (marker == std::string::npos) return std::nullopt;
  return foldedPath(worktree, trimmed(std::string_view(*contents).substr(marker + 8)));
}

std::optional<std::string> GitService::checkedOutBranch(const std::string& worktree) {
  const std::optional<std::string> gitDir = resolveGitDir(worktree);
  if (!gitDir) return std::nullopt;
  auto head = readFile(*gitDir + "/HEAD", 4096);
  constexpr std::string_view prefix = "ref: refs/heads/";
  if (!head || !head->starts_with(prefix)) return std::nullopt;
  std::string branch(trimmedWhiteSpace(std::string_view(*head).substr(prefix.size())));
  if (branch.empty()) return std::nullopt;
  return branch;
}

std::optional<std::string> GitService::mainRepository(const std::string& path) {
  const std::string dotGit = path + "/.git";
  auto info = statAt(AT_FDCWD, dotGit);
  if (!info) return std::nullopt;
  if (S_ISDIR(info->st_mode)) return path;
  auto gitDir = resolveGitDir(path);
  if (!gitDir) return std::nullopt;
  auto repository = repositoryOfWorktreeGitDir(*gitDir);
  if (!repository || !pathExists(*repository + "/.git")) return std::nullopt;
  return repository;
}

}  // namespace lanternwick
