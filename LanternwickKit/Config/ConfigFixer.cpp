/*
 * Applies one finding's automatic fix on disk, either by rewriting a configuration file with a
 * renamed key or by adding a line to the repository's .gitignore. `canFix` is the dry run; `apply`
 * works everything out again from the disk, so it never relies on an earlier `canFix`. Both fixes
 * refuse what they can first, then save a copy of an existing file in the history, and only then
 * write. The `Applied` they return holds what `undoApplied` chooses by: the saved copy, or the
 * mark that the file was new.
 */
#include "LanternwickKit/Config/ConfigFixer.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"
#include "LanternwickKit/System/SystemTrash.hpp"
#include "RuleEngine/Engine/KeyRenamer.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <sys/stat.h>

#include <memory>

namespace lanternwick {

namespace {

constexpr std::string_view noFixSentence = "Lanternwick doesn't have a fix for this one.";
constexpr std::string_view alreadyIgnoredSentence =
    "It's already ignored, or no longer in a git repository. Check again.";
constexpr std::string_view trackedSentence =
    "It's already committed, so .gitignore alone won't stop git tracking it. Run `git rm --cached` on it yourself.";
constexpr std::string_view noRepositorySentence = "Couldn't find the git repository for this file.";
constexpr std::string_view noGitignoreCopySentence =
    "Couldn't save a copy of .gitignore first, so nothing was changed.";
constexpr std::string_view lineBreakSentence =
    "Lanternwick can't add a file whose name has a line break to .gitignore, so nothing was changed.";
constexpr std::string_view changedSentence =
    "The file has changed since the last check, so Lanternwick left it alone. Check again and retry.";

// The refusal to change a project's file that a link the project committed
// would carry out of it (or that dangles), checked before a copy is saved.
std::optional<std::string> leavingProject(const std::string& path, const std::optional<std::string>& projectRoot) {
  // Without a project root there is no border to cross. Errors other than leaving the project are
  // let through, as this check answers that one question only.
  if (!projectRoot) return std::nullopt;
  auto inside = projectWriteDestination(path, *projectRoot);
  if (inside || inside.error().errorNumber != leavesProjectErrorNumber) return std::nullopt;
  return inside.error().message;
}

// The sentence is copied into the error, so a caller may pass text that dies right after, such as
// the string `leavingProject` returned.
std::unexpected<HistoryError> refused(std::string_view sentence) {
  return std::unexpected(HistoryError{std::string(sentence)});
}

// Shared by `canFix` and `gitignoreEntry`, so a path the second would refuse is never offered as
// fixable by the first.
bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

TextMap<std::string> versionTexts(const ConfigFixer::ToolVersions& versions) {
  TextMap<std::string> texts;
  for (const auto& [tool, version] : versions) texts.emplace(tool, version.description());
  return texts;
}

// The new key's name as the summary shows it: the last non-empty part of `to`.
std::string newKeyName(const Rule& rule) {
  if (rule.params && rule.params->to) {
    std::string_view to = *rule.params->to;
    std::string last;
    std::size_t start = 0;
    // For "a.b." the parts are "a", "b" and "", so `last` ends as "b". The `<=` lets the empty
    // part after a trailing dot be visited; the part with no dot after it ends the loop.
    while (start <= to.size()) {
      std::size_t dot = to.find('.', start);
      std::string_view part = to.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      if (!part.empty()) last = std::string(part);
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    if (!last.empty()) return last;
  }
  return "the new name";
}

// The two texts travel together because `apply` must compare both the saved copy and the disk with
// exactly the text `after` was computed from.
struct Renamed {
  std::string before;  // the text the new one was computed from
  std::string after;
};

// Computes the rename in memory and writes nothing, so `canFix` and `apply` can share it. The
// result is empty when there is no file, when its text can't be read, or when `KeyRenamer` returns
// nothing for the current text.
std::optional<Renamed> renamedText(const RulePack& pack, const Rule& rule, const std::optional<DiscoveredFile>& file,
                                   const std::string& home, const ConfigFixer::ToolVersions& versions) {
  if (!file) return std::nullopt;
  std::optional<std::string> text = ConfigHistory::readText(file->path);
  if (!text) return std::nullopt;
  SourceFile source{file->path, *text, file->format, file->tools, file->projectRoot};
  EvaluationContext context{home, versions, std::make_shared<SystemFacts>(home)};
  std::optional<std::string> after = KeyRenamer{pack}.rename(rule, source, context);
  if (!after) return std::nullopt;
  return Renamed{std::move(*text), std::move(*after)};
}

}  // namespace

// The leading "/" ties the rule to the repository root: "notes/a*b" becomes "/notes/a\*b", which
// leaves a file of the same name in a deeper folder alone.
std::expected<std::string, HistoryError> ConfigFixer::gitignoreEntry(std::string_view relativePath) {
  if (hasLineBreak(relativePath)) return refused(lineBreakSentence);
  std::string entry = "/";
  for (char c : relativePath) {
    // "#" and "!" need no escape: git treats them specially only at the start of a line, and this
    // line starts with "/".
    if (c == '\\' || c == '*' || c == '?' || c == '[') entry += '\\';
    entry += c;
  }
  // git drops trailing spaces of a pattern unless each is escaped.
  std::size_t kept = entry.find_last_not_of(' ') + 1;
  const std::size_t spaces = entry.size() - kept;
  entry.resize(kept);
  for (std::size_t index = 0; index < spaces; ++index) entry += "\\ ";
  return entry;
}

// A yes holds only for the moment it is given, and `apply` has more reasons to refuse, such as a
// link that leads out of the project.
bool ConfigFixer::canFix(const Finding& finding, const std::optional<DiscoveredFile>& file,
                         const ToolVersions& versions) const {
  const Rule* rule = pack_.rule(finding.ruleID);
  if (rule == nullptr || !rule->autofix) return false;
  switch (*rule->autofix) {
    case AutoFix::gitignore: {
      if (hasLineBreak(finding.path)) return false;
      GitFileStatus status = SystemFacts(home_).gitStatus(finding.path);
      // A .gitignore rule has no effect on a file git already tracks, so only an untracked file
      // that isn't ignored yet can be fixed.
      return status.kind == GitFileStatus::Kind::untracked && !status.ignored;
    }
    case AutoFix::renameKey:
      if (file && isReadOnlyForOwner(file->path)) return false;
      return renamedText(pack_, *rule, file, home_, versions).has_value();
  }
  return false;
}

std::expected<ConfigFixer::Applied, HistoryError> ConfigFixer::apply(const Finding& finding,
                                                                     const std::optional<DiscoveredFile>& file,
                                                                     const ToolVersions& versions) const {
  const Rule* rule = pack_.rule(finding.ruleID);
  if (rule == nullptr || !rule->autofix) return refused(noFixSentence);
  const TextMap<std::string> toolVersions = versionTexts(versions);

  if (*rule->autofix == AutoFix::renameKey) {
    std::optional<Renamed> renamed = renamedText(pack_, *rule, file, home_, versions);
    // `renamedText` is empty when `file` is, so this refusal also guards every use of `file->`
    // below.
    if (!renamed) return refused(changedSentence);
    if (isReadOnlyForOwner(file->path)) return refused(readOnlySentence(file->path));
    if (auto refusal = leavingProject(file->path, file->projectRoot)) return refused(*refusal);
    // `ConfigHistory::isAutomatic` doesn't match a reason that starts with "Before", so trimming
    // the history never drops this copy.
    std::optional<ConfigHistory::Version> backup =
        history_.save(file->path, "Before fixing: " + rule->title, toolVersions, file->projectRoot);
    if (!backup) return refused(ConfigHistory::noCopySentence);
    // The copy is read again from disk: when it is not the text the rename
    // was computed from, someone wrote the file in between, and their change
    // must not be overwritten.
    if (backup->hash != ConfigHistory::contentHash(renamed->before)) return refused(changedSentence);
    if (beforeWrite_) beforeWrite_();
    // Saving the copy flushed it and the index to disk, which takes long
    // enough for an editor to save in between: the file is read once more.
    if (ConfigHistory::readText(file->path) != renamed->before) return refused(changedSentence);
    auto written = file->projectRoot ? writeProjectFileAtomically(file->path, renamed->after, *file->projectRoot)
                                     : writeUserFileAtomically(file->path, renamed->after);
    if (!written) {
      // These two errors already carry a full sentence for the user; any other is worded here from
      // the file's name and its error number.
      if (written.error().message == readOnlySentence(file->path)) return refused(written.error().message);
      if (written.error().errorNumber == leavesProjectErrorNumber) return refused(written.error().message);
      return refused("Couldn't write " + lastPathComponent(file->path) + ": " + errorText(written.error().errorNumber));
    }
    return Applied{file->path, "Renamed to `" + newKeyName(*rule) + "`.", std::move(backup), false};
  }

  // gitignore
  GitFileStatus status = SystemFacts(home_).gitStatus(finding.path);
  // Tested first so that a committed file gets the `git rm --cached` advice, not the general
  // sentence below.
  if (status.kind == GitFileStatus::Kind::tracked) return refused(trackedSentence);
  if (status.kind != GitFileStatus::Kind::untracked || status.ignored) return refused(alreadyIgnoredSentence);
  std::optional<std::string> root = SystemFacts(home_).repositoryRoot(finding.path);
  if (!root) return refused(noRepositorySentence);
  // A root of "/" must not give "//". The closing slash matters too: with "/srv/app/" as prefix,
  // "/srv/app2/x" doesn't pass as inside, and a path equal to the prefix is refused since it would
  // leave an empty name.
  const std::string prefix = *root == "/" ? "/" : *root + "/";
  if (!finding.path.starts_with(prefix) || finding.path.size() == prefix.size()) return refused(noRepositorySentence);
  auto entry = gitignoreEntry(std::string_view(finding.path).substr(prefix.size()));
  if (!entry) return std::unexpected(entry.error());

  const std::string gitignore = prefix + ".gitignore";
  struct stat info = {};
  if (auto refusal = leavingProject(gitignore, *root)) return refused(*refusal);
  // `lstat` finds the name itself and `stat` what it leads to; both must succeed, so a dangling
  // link doesn't count as an existing file.
  const bool exists = ::lstat(gitignore.c_str(), &info) == 0 && ::stat(gitignore.c_str(), &info) == 0;
  std::string text;
  std::optional<ConfigHistory::Version> backup;
  if (exists) {
    if (isReadOnlyForOwner(gitignore)) return refused(readOnlySentence(gitignore));
    std::optional<std::string> current = ConfigHistory::readText(gitignore);
    if (!current) return refused(noGitignoreCopySentence);
    backup = history_.save(gitignore, "Before ignoring " + lastPathComponent(finding.path), toolVersions);
    if (!backup) return refused(noGitignoreCopySentence);
    // Append to what was saved, so the copy is exactly what the new text
    // grew from.
    std::optional<std::string> saved = history_.savedText(*backup);
    if (!saved) return refused(noGitignoreCopySentence);
    text = std::move(*saved);
  }
  // Without this line feed an unfinished last line would swallow the entry: "*.log" and "/a" would
  // become "*.log/a".
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += *entry + "\n";
  if (auto written = writeProjectFileAtomically(gitignore, text, *root); !written) {
    if (written.error().message == readOnlySentence(gitignore)) return refused(written.error().message);
    if (written.error().errorNumber == leavesProjectErrorNumber) return refused(written.error().message);
    return refused("Couldn't write .gitignore: " + errorText(written.error().errorNumber));
  }

  // A written line is no proof: another rule, such as one starting with "!", can take the file
  // back in, so the status is asked again.
  GitFileStatus after = SystemFacts(home_).gitStatus(finding.path);
  // libgit2 can say "ignored" where git itself, reading a deeper .gitignore
  // that takes the rule back, doesn't: git's own reader has the last word.
  // Where git isn't installed, nothing else reads the rules.
  const bool ignored = after.kind == GitFileStatus::Kind::untracked && after.ignored &&
                       GitService().gitProgramIgnores(finding.path, *root).value_or(true);
  if (!ignored) {
    return refused(
        "Added `" + *entry +
        "` to .gitignore, but git still doesn't ignore the file. Check the .gitignore for a rule that undoes "
        "it.");
  }
  // Exactly one of the two is set: an existing file gave a backup, a new one sets `created`.
  return Applied{gitignore, "Added `" + *entry + "` to .gitignore.", std::move(backup), !exists};
}

std::expected<void, HistoryError> ConfigFixer::undoApplied(ConfigHistory& history, const Applied& applied) {
  // A backup means the file was there before the change, so it is restored, never moved to the
  // Trash.
  if (applied.backup) return history.restore(*applied.backup);
  if (!applied.created) return {};
  if (auto trashed = SystemTrash{}.trash(applied.path); !trashed) {
    return std::unexpected(HistoryError{trashed.error().message});
  }
  return {};
}

}  // namespace lanternwick
