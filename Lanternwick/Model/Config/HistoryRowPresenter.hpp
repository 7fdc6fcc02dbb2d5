#pragma once

// What a saved version's row in the History screen shows, worked out without
// a widget: the agent tool a configuration file belongs to, the tints its
// reason gives, the diff against the version before (loaded off the GUI
// thread) and the rows of that diff as drawn, secrets masked.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/LineDiff.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The tool id a configuration file belongs to, from its path alone; none
// when no rule matches. Folder rules of a tool come before the file-name
// rules of the next, so "AGENTS.md" inside "/.cursor/" is Cursor's.
std::optional<std::string> toolForConfigPath(std::string_view path);

// The reason of the copy a scan saves of a file it meets for the first time.
inline constexpr std::string_view firstSavedReason = "First saved";

// The kinds of reason a version is saved for, told apart by their text.
enum class HistoryReasonKind { afterUpdate, restored, other };
HistoryReasonKind historyReasonKind(std::string_view reason);

// The diff of a version against the newest older version of its path, with
// three lines of context; empty when either saved text is missing or there
// is no older version. Safe off the GUI thread (the history locks itself).
std::vector<LineDiff::Entry> loadHistoryDiff(const ConfigHistory& history, const ConfigHistory::Version& version);

struct HistoryDiffLook {
  struct Row {
    bool gap = false;
    LineDiff::Kind kind = LineDiff::Kind::same;
    std::string number;  // "12"
    std::string marker;  // "+", "−" or " "
    std::string text;    // masked

    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;              // at most the first 400 entries
  std::optional<std::string> footer;  // "1 more line not shown.", "2 more lines not shown."
  std::size_t added = 0;
  std::size_t removed = 0;
};

HistoryDiffLook presentHistoryDiff(const std::vector<LineDiff::Entry>& diff);

// The counts beside a row's path: "+3" lines added, "−2" removed.
std::string addedLinesText(std::size_t added);
std::string removedLinesText(std::size_t removed);

// What an open row says for an empty diff.
std::string emptyDiffText(bool hasPreviousVersion);

// The paths among the versions' that name no file now (a link to nothing
// counts as none); a path that can't be looked at is not counted. Reads the
// disk: call it off the GUI thread.
std::set<std::string> missingHistoryPaths(const std::vector<ConfigHistory::Version>& versions);

// A row's standing beside the other versions of its file.
struct HistoryRowLook {
  // "Current" beside the reason when the file on disk holds the version's
  // text now (the text of its path's newest version, which every check
  // saves); none otherwise, and never while the file is missing: then every
  // version can be restored.
  std::optional<std::string> currentChip;
  // A restore would write back what the file holds: not offered, and why.
  bool canRestore = true;
  std::optional<std::string> restoreNote;
  // The version this one's diff is against is a first saved copy the filter
  // hides: the sentence that says so, and the button that shows them.
  std::optional<std::string> hiddenPreviousText;
  std::optional<std::string> showFirstSavedButton;

  bool operator==(const HistoryRowLook&) const = default;
};

// What a screen reader calls a row's header: the path as shown, the reason
// and "Current" when the row is ("~/.codex/config.toml, Changed, Current").
std::string historyRowHeaderName(std::string_view pathText, std::string_view reason, const HistoryRowLook& look);

// `versions` every saved version, newest first, as the model holds them;
// `fileMissing` whether the version's path names no file now.
HistoryRowLook presentHistoryRow(const ConfigHistory::Version& version,
                                 const std::vector<ConfigHistory::Version>& versions, bool firstSavedShown,
                                 bool fileMissing);

// The version's path as its row and its questions show it (`displaySafePath`).
std::string historyPathText(const ConfigHistory::Version& version, std::string_view home);

// What the restore confirmation asks: "Restore ~/.codex/config.toml to how
// it was Jun 9, 2025 at 3:41 PM?". `locale` and `timeZone` empty for the
// user's.
std::string historyRestoreQuestion(const ConfigHistory::Version& version, std::string_view home,
                                   std::string_view locale = {}, std::string_view timeZone = {});

}  // namespace lanternwick
