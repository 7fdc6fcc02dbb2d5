/*
 * Ranks folders to watch by how many repositories the agents recently worked in directly inside
 * them. recentWorkingFolders() walks the pack's leftovers entries and reads working folders out of
 * each entry's newest sample files; suggest() climbs from each folder to its repository, groups
 * the repositories by parent folder, drops what is already watched and sorts the rest. Paths stay
 * absolute until the result is built, because the watched-folder test and isSuggestible() compare
 * full paths.
 */
#include "LanternwickKit/Config/FolderSuggestions.hpp"

#include "LanternwickKit/Config/RecordedWorkingFolder.hpp"
#include "LanternwickKit/Platform/RepositoryFolder.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/FolderGlob.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <sys/stat.h>

#include <chrono>
#include <map>

namespace lanternwick {

namespace {

using FileTime = std::chrono::nanoseconds;

// The distant past for a file whose date can't be read, so it sorts last.
FileTime modificationTime(const std::string& path) {
  struct stat info = {};
  if (::stat(path.c_str(), &info) != 0) return FileTime::min();
  return std::chrono::seconds(info.st_mtim.tv_sec) + FileTime(info.st_mtim.tv_nsec);
}

}  // namespace

// isSuggestible() forms its prefix as home plus "/"; a slash left on here would double it, and
// ordinary paths under home would no longer match.
FolderSuggestions::FolderSuggestions(RulePack rulePack, std::string homeFolder)
    : pack(std::move(rulePack)), home(withoutTrailingSlash(homeFolder)) {}

std::vector<FolderSuggestion> FolderSuggestions::suggest(const std::vector<std::string>& watchedFolders) const {
  std::vector<std::string> watched;
  for (const std::string& folder : watchedFolders) watched.push_back(expandTilde(folder, home));

  // The roots are a set because several working folders can lie in one repository: /h/code/app/src
  // and /h/code/app/test both lead to /h/code/app, so /h/code counts 1, not 2.
  std::map<std::string, std::set<std::string>> rootsByFolder;
  for (const std::string& workingFolder : recentWorkingFolders()) {
    // A relative folder would be looked up from wherever this process runs,
    // and lies in no suggestible folder anyway.
    if (!workingFolder.starts_with('/')) continue;
    std::optional<std::string> root = repositoryRoot(workingFolder);
    if (!root) continue;
    std::string containing = parentFolder(*root);
    if (!isSuggestible(containing)) continue;
    rootsByFolder[containing].insert(*root);
  }

  std::vector<FolderSuggestion> suggestions;
  for (const auto& [folder, roots] : rootsByFolder) {
    // The test goes one way: with ~/code/work watched, ~/code can still be proposed, since it
    // isn't inside the watched folder.
    bool isWatched = std::any_of(watched.begin(), watched.end(), [&](const std::string& watchedFolder) {
      return isSameOrInside(folder, watchedFolder);
    });
    if (isWatched) continue;
    suggestions.push_back({abbreviatePath(folder, home), static_cast<int64_t>(roots.size())});
  }
  sortByCountThenName(
      suggestions, [](const FolderSuggestion& s) -> const std::string& { return s.folder; },
      [](const FolderSuggestion& s) { return s.projectCount; });
  return suggestions;
}

std::set<std::string> FolderSuggestions::recentWorkingFolders() const {
  std::set<std::string> folders;
  const FolderGlob glob({.home = home});
  for (const ToolSpec& tool : pack.tools) {
    for (const PathSpec& entry : tool.leftovers) {
      if (!entry.sampleFiles || !entry.cwdPattern) continue;
      std::expected<Regex, RegexError> pattern = Regex::compile(*entry.cwdPattern);
      if (!pattern) continue;

      struct Dated {
        std::string path;
        FileTime modified;
      };
      std::vector<Dated> files;
      std::set<std::string> seen;  // a file two "**" reach is read once
      for (const std::string& folder : glob.glob(expandTilde(entry.path, home))) {
        for (std::string& file : glob.glob(folder + "/" + *entry.sampleFiles)) {
          if (!seen.insert(file).second) continue;
          // Read before the push, which moves the path out of `file`.
          FileTime modified = modificationTime(file);
          files.push_back({std::move(file), modified});
        }
      }
      std::stable_sort(files.begin(), files.end(),
                       [](const Dated& a, const Dated& b) { return a.modified > b.modified; });
      // A negative limit counts as 0; cast as it stands, it would become a huge size and lift the
      // cap.
      if (files.size() > static_cast<std::size_t>(std::max<int64_t>(maxFilesPerTool, 0))) {
        files.resize(static_cast<std::size_t>(std::max<int64_t>(maxFilesPerTool, 0)));
      }
      for (const Dated& file : files) {
        if (auto folder = workingFolder(file.path, *pattern)) folders.insert(std::move(*folder));
      }
    }
  }
  return folders;
}

std::optional<std::string> FolderSuggestions::workingFolder(const std::string& path, const Regex& pattern) const {
  return recordedWorkingFolder(path, pattern, static_cast<std::size_t>(std::max<int64_t>(bytesPerFile, 0)));
}

std::optional<std::string> FolderSuggestions::repositoryRoot(std::string_view start) const {
  return repositoryFolderUpToHome(start, home, HomeRepository::ignored);
}

// With /h as home, /h itself and /house fail the prefix test, and /h/code/.cache fails at its
// second piece, ".cache". The text tests run first, so the disk is asked only about folders that
// pass them.
bool FolderSuggestions::isSuggestible(std::string_view containingFolder) const {
  const std::string prefix = home + "/";
  if (!containingFolder.starts_with(prefix)) return false;
  std::string_view rest = containingFolder.substr(prefix.size());
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    std::string_view piece =
        rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.starts_with('.')) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Only the top level under home counts: ~/code/Library passes this test, and so does
  // ~/LibraryOld.
  if (rest == "Library" || rest.starts_with("Library/")) return false;
  return pathExists(std::string(containingFolder));
}

}  // namespace lanternwick
