#pragma once

// Folders worth watching, proposed from the agents' own recent files: each
// transcript (or other file the rule pack names by sample files and a
// working-folder pattern) tells the folder its agent ran in; the git
// repository holding that folder counts towards the folder that directly
// contains the repository. The home folder itself, hidden folders and the
// Library folder are never proposed.
//
// The reading is bounded: per leftovers entry only the 400 newest files are
// opened, each only if it is a regular file (a FIFO or a device under an
// agent's folder can neither hang nor flood the reader), and of each only the
// first 64 KiB is read.
//
// A plain value made for one call; it changes nothing on disk and never fails.

#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/PathCoding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

struct FolderSuggestion {
  std::string folder;        // "~", "~/code", or a full path outside the home folder
  int64_t projectCount = 0;  // distinct repository roots directly inside it

  bool operator==(const FolderSuggestion&) const = default;
};

constexpr auto jsonFields(std::type_identity<FolderSuggestion>) {
  return std::tuple{codedKey<PathCoding>("folder", &FolderSuggestion::folder),
                    requiredKey("projectCount", &FolderSuggestion::projectCount)};
}

class FolderSuggestions {
 public:
  // A home folder longer than "/" loses one trailing "/".
  FolderSuggestions(RulePack pack, std::string home);

  RulePack pack;
  std::string home;
  int64_t maxFilesPerTool = 400;  // newest files of one leftovers entry that are read
  int64_t bytesPerFile = 65536;   // read from the start of each file

  // The containing folders of the repositories the agents worked in, minus
  // those equal to or inside a watched folder ("~" forms allowed), most
  // repositories first.
  std::vector<FolderSuggestion> suggest(const std::vector<std::string>& watchedFolders) const;

  std::set<std::string> recentWorkingFolders() const;

  // The first group of the pattern's first match in the file's first
  // `bytesPerFile` bytes, with "\/" read as "/"; nothing when the file is
  // not a regular file, can't be read or holds no match.
  std::optional<std::string> workingFolder(const std::string& path, const Regex& pattern) const;

  // The nearest folder at or above `folder` holding ".git", never the home
  // folder or the file-system root (`repositoryFolderUpToHome`, a dotfiles
  // repository ignored): a home folder's parent is no folder to suggest.
  std::optional<std::string> repositoryRoot(std::string_view folder) const;

  bool isSuggestible(std::string_view containingFolder) const;
};

// Higher count first; equal counts by name in Unicode scalar order (upper
// case before lower case); stable.
template <typename Record, typename NameOf, typename CountOf>
void sortByCountThenName(std::vector<Record>& records, NameOf nameOf, CountOf countOf) {
  std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
    if (countOf(a) != countOf(b)) return countOf(a) > countOf(b);
    return textCompare(nameOf(a), nameOf(b)) < 0;
  });
}

}  // namespace lanternwick
