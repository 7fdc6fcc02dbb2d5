#pragma once

// Applies the rule pack's automatic fixes to single findings, and undoes
// them. "gitignore" adds the offending file to its repository's ".gitignore";
// "rename-key" renames a deprecated key in the configuration file with the
// text the rule engine's `KeyRenamer` computes on the file as it is now.
//
// Nothing is rewritten without a saved copy in the configuration history
// first; a fix that no longer applies to the file's current text is refused;
// a file the user made read-only is never rewritten. Every write is atomic,
// so a failure (or the process dying) leaves the old file whole.
//
// A plain value made for each operation; it holds no state of its own and
// makes fresh machine facts for every call.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/DiscoveredFile.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class ConfigFixer {
 public:
  // What one successful fix did.
  struct Applied {
    std::string path;                              // the ".gitignore" or the configuration file written
    std::string summary;                           // one sentence for the user
    std::optional<ConfigHistory::Version> backup;  // absent when the fix created the file
    bool created = false;

    bool operator==(const Applied&) const = default;
  };

  using ToolVersions = std::map<std::string, SemVer>;

  // The pack and the history must outlive the fixer.
  ConfigFixer(const RulePack& pack, std::string home, ConfigHistory& history)
      : pack_(pack), home_(std::move(home)), history_(history) {}

  // Whether the finding's fix can be applied now. Changes nothing.
  bool canFix(const Finding& finding, const std::optional<DiscoveredFile>& file, const ToolVersions& versions) const;

  [[nodiscard]] std::expected<Applied, HistoryError> apply(const Finding& finding,
                                                           const std::optional<DiscoveredFile>& file,
                                                           const ToolVersions& versions) const;

  // Restores the saved copy (after saving the current content), or moves a
  // file the fix created to the Trash; nothing for anything else.
  [[nodiscard]] std::expected<void, HistoryError> undo(const Applied& applied) const {
    return undoApplied(history_, applied);
  }

  // `undo` for any record of a written file (a fix, a share).
  [[nodiscard]] static std::expected<void, HistoryError> undoApplied(ConfigHistory& history, const Applied& applied);

  // For tests: called after the rename fix's saved copy and right before its
  // write, where another program's change must still be caught.
  void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }

  // The ".gitignore" line for a path relative to the repository root: "/"
  // and the path, with "\", "*", "?" and "[" escaped by a backslash and
  // trailing spaces kept as "\ ", so the line matches that one file and
  // nothing else. A path with a line break would add a rule of its own and
  // is refused.
  [[nodiscard]] static std::expected<std::string, HistoryError> gitignoreEntry(std::string_view relativePath);

 private:
  const RulePack& pack_;
  std::string home_;
  ConfigHistory& history_;
  std::function<void()> beforeWrite_;
};

}  // namespace lanternwick
