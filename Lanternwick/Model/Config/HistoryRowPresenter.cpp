/*
 * Works out, without touching a widget, what a saved version's row shows. The version list passes
 * through `missingHistoryPaths`, whose answer for a path becomes the `fileMissing` flag of
 * `presentHistoryRow`. An opened row's entries come from `loadHistoryDiff` and go through
 * `presentHistoryDiff`, which counts, masks and cuts them. Nothing is kept between calls, but
 * `presentHistoryRow` relies on its versions being newest first.
 */
#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"

#include "LanternwickKit/Config/FixReport.hpp"
#include "RuleEngine/Text/DateText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace lanternwick {
namespace {

// Caps the rows drawn, not the work counted: the added and removed totals still cover the whole
// diff.
constexpr std::size_t shownDiffEntries = 400;

// `contains` searches the whole path, while the two name tests look at the last component alone.
// All three are case-sensitive. The slashes around a folder fragment keep it from matching part of
// a longer folder name.
struct PathRule {
  enum class Test { contains, nameIs, nameBeginsWith };
  Test test;
  std::string_view fragment;
  std::string_view tool;
};

// Tried in order; the first that matches names the tool.
constexpr std::array<PathRule, 23> pathRules{{
    {PathRule::Test::contains, "/.cursor/", "cursor"},
    {PathRule::Test::nameIs, ".cursorrules", "cursor"},
    {PathRule::Test::contains, "/.gemini/config/", "antigravity"},
    {PathRule::Test::contains, "/.gemini/antigravity", "antigravity"},
    {PathRule::Test::contains, "/.agents/mcp_config.json", "antigravity"},
    {PathRule::Test::contains, "/.agents/hooks.json", "antigravity"},
    {PathRule::Test::contains, "/.agents/rules/", "antigravity"},
    {PathRule::Test::contains, "/.gemini/", "gemini-cli"},
    {PathRule::Test::nameIs, "GEMINI.md", "gemini-cli"},
    {PathRule::Test::contains, "/.codeium/", "devin"},
    {PathRule::Test::contains, "/.windsurf/", "devin"},
    {PathRule::Test::contains, "/.devin/", "devin"},
    {PathRule::Test::contains, "/.config/devin/", "devin"},
    {PathRule::Test::nameIs, ".windsurfrules", "devin"},
    {PathRule::Test::contains, "/opencode/", "opencode"},
    {PathRule::Test::contains, "/.opencode/", "opencode"},
    {PathRule::Test::nameBeginsWith, "opencode.json", "opencode"},
    {PathRule::Test::contains, "/.codex/", "codex"},
    {PathRule::Test::nameIs, "AGENTS.md", "codex"},
    {PathRule::Test::contains, "/.claude/", "claude-code"},
    {PathRule::Test::nameIs, "CLAUDE.md", "claude-code"},
    {PathRule::Test::nameIs, ".mcp.json", "claude-code"},
    {PathRule::Test::nameIs, ".claude.json", "claude-code"},
}};

}  // namespace

// Returns at the first matching rule, so a narrow fragment must stand above a wider one.
// "/home/u/.gemini/config/a.json" matches "/.gemini/config/" and gives "antigravity"; with
// "/.gemini/" placed earlier it would give "gemini-cli".
std::optional<std::string> toolForConfigPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // A path without a slash is its own name. One that ends in a slash leaves an empty name, which
  // no name rule matches.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const PathRule& rule : pathRules) {
    bool matches = false;
    switch (rule.test) {
      case PathRule::Test::contains: matches = path.find(rule.fragment) != std::string_view::npos; break;
      case PathRule::Test::nameIs: matches = name == rule.fragment; break;
      // A prefix test lets "opencode.jsonc" through as well as "opencode.json".
      case PathRule::Test::nameBeginsWith: matches = name.starts_with(rule.fragment); break;
    }
    if (matches) return std::string(rule.tool);
  }
  return std::nullopt;
}

// Goes by the opening letters, case included, so rewording a saved reason at its start moves it to
// `other`.
HistoryReasonKind historyReasonKind(std::string_view reason) {
  if (reason.starts_with("After")) return HistoryReasonKind::afterUpdate;
  if (reason.starts_with("Restored")) return HistoryReasonKind::restored;
  return HistoryReasonKind::other;
}

// Each step that finds nothing ends in the same empty diff, so the result doesn't tell why it is
// empty. That is why `emptyDiffText` is told separately whether an older version exists.
std::vector<LineDiff::Entry> loadHistoryDiff(const ConfigHistory& history, const ConfigHistory::Version& version) {
  const std::optional<std::string> text = history.savedText(version);
  if (!text) return {};
  const std::optional<ConfigHistory::Version> previous = history.previousVersion(version);
  if (!previous) return {};
  const std::optional<std::string> before = history.savedText(*previous);
  if (!before) return {};
  // The older text goes first, so a line found only in this version counts as added. Swapping the
  // two would turn every sign around.
  return LineDiff::diff(*before, *text, 3);
}

// Goes over the entries twice: once in full for the totals, then up to the cap for the rows. A
// diff of 1,000 entries gives 400 rows and totals for all 1,000.
HistoryDiffLook presentHistoryDiff(const std::vector<LineDiff::Entry>& diff) {
  HistoryDiffLook look;
  for (const LineDiff::Entry& entry : diff) {
    // An entry without a line stands for a gap between hunks. It has no kind to read, so it must
    // be passed over before the dereference.
    if (!entry) continue;
    if (entry->kind == LineDiff::Kind::added) ++look.added;
    if (entry->kind == LineDiff::Kind::removed) ++look.removed;
  }
  for (std::size_t index = 0; index < diff.size() && index < shownDiffEntries; ++index) {
    const LineDiff::Entry& entry = diff[index];
    if (!entry) {
      look.rows.push_back({.gap = true});
      continue;
    }
    // Removed lines carry the true minus sign U+2212, not a hyphen, the same sign
    // `removedLinesText` puts before its count.
    const char* marker = entry->kind == LineDiff::Kind::added     ? "+"
                         : entry->kind == LineDiff::Kind::removed ? "\u2212"
                                                                  : " ";
    // Masking happens here, as the row is built, so the text that reaches the view has already
    // been through it.
    look.rows.push_back(
        {false, entry->kind, std::to_string(entry->number), marker, FixReport::maskSecrets(entry->text)});
  }
  // Gaps count as entries here too. 401 entries read "1 more line not shown.", 402 read "2 more
  // lines not shown.", and exactly 400 leave the footer unset.
  if (diff.size() > shownDiffEntries)
    look.footer = std::to_string(diff.size() - shownDiffEntries) +
                  (diff.size() - shownDiffEntries == 1 ? " more line not shown." : " more lines not shown.");
  return look;
}

std::string addedLinesText(std::size_t added) { return "+" + std::to_string(added); }

std::string removedLinesText(std::size_t removed) { return "\u2212" + std::to_string(removed); }

std::string emptyDiffText(bool hasPreviousVersion) {
  return hasPreviousVersion ? "No changes from the version before." : "The first copy Lanternwick saved of this file.";
}

// Collects the distinct paths first, so a file with fifty versions costs one look at the disk
// instead of fifty.
std::set<std::string> missingHistoryPaths(const std::vector<ConfigHistory::Version>& versions) {
  std::set<std::string> paths;
  for (const ConfigHistory::Version& version : versions) paths.insert(version.path);
  std::set<std::string> missing;
  for (const std::string& path : paths) {
    std::error_code error;
    // `exists` has to run before `error` is read. It clears the error for a path that plainly
    // isn't there and leaves it set when the lookup itself failed, such as on a denied folder.
    if (!std::filesystem::exists(path, error) && !error) missing.insert(path);
  }
  return missing;
}

std::string historyRowHeaderName(std::string_view pathText, std::string_view reason, const HistoryRowLook& look) {
  std::string name(pathText);
  name += ", ";
  name += reason;
  if (look.currentChip) name += ", " + *look.currentChip;
  return name;
}

// One pass finds both the newest version of the same path and the one just older than `version`.
// The first match is taken as newest, so an unsorted list would put "Current" on the wrong row.
HistoryRowLook presentHistoryRow(const ConfigHistory::Version& version,
                                 const std::vector<ConfigHistory::Version>& versions, bool firstSavedShown,
                                 bool fileMissing) {
  const ConfigHistory::Version* newest = nullptr;
  const ConfigHistory::Version* previous = nullptr;
  for (const ConfigHistory::Version& other : versions) {
    if (other.path != version.path) continue;
    if (!newest) newest = &other;
    // Newest first, so the first one saved strictly earlier is the one the
    // diff is against, as `ConfigHistory::previousVersion` finds it.
    if (!previous && other.date < version.date) previous = &other;
  }
  HistoryRowLook look;
  // Compares content, not identity. If a file went from A to B and back to A, both A rows read
  // "Current" and neither offers a restore, since either would write what is already there.
  if (!fileMissing && newest && newest->hash == version.hash) {
    look.currentChip = "Current";
    look.canRestore = false;
    look.restoreNote = "The file holds this version now.";
  }
  // The note appears only while the filter hides first copies and the diff's older side is one of
  // them; otherwise that side has its own row to look at.
  if (previous && !firstSavedShown && previous->reason == firstSavedReason) {
    look.hiddenPreviousText = "This change is shown against the first copy Lanternwick saved, which the list hides.";
    look.showFirstSavedButton = "Show first saved copies";
  }
  return look;
}

std::string historyPathText(const ConfigHistory::Version& version, std::string_view home) {
  return displaySafePath(version.path, home);
}

std::string historyRestoreQuestion(const ConfigHistory::Version& version, std::string_view home,
                                   std::string_view locale, std::string_view timeZone) {
  return "Restore " + historyPathText(version, home) + " to how it was " +
         dateText(version.date, DateTextStyle::dateAndTime, locale, timeZone) + "?";
}

}  // namespace lanternwick
