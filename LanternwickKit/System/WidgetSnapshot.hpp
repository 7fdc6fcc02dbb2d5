#pragma once

// The status the desktop widget shows, as the app leaves it for the widget in
// "widget.json". The widget is a program of its own that links Qt alone and
// keeps its own copy of the record (LanternwickWidget/WidgetSnapshot.hpp), so
// the file's format binds the two; this is where it is described.
//
// Writing: one compact JSON object, the keys of `jsonFields` below in that
// order, with no line feed after it. "updated" is UTC date-time text with
// whole seconds ("2026-03-01T09:30:00Z"); every other value is a whole JSON
// number, never negative, meaning what the record's comments say.
// "reclaimableBytes" is left out, never null, when there is no disk report.
//
// Reading, the same in both readers: keys in any order; a key the reader
// doesn't know is ignored; "reclaimableBytes" missing or null is none; every
// other key is required, and a file without one, with a value of another
// kind or that isn't a JSON object is no status at all (the widget shows its
// empty state). They differ only on what the app never writes: the widget
// also takes "updated" with a fraction of a second or a numeric offset, and
// refuses a negative count; `parse` takes "updated" only as written, and any
// whole count.
//
// Versions: the file carries no version number. A later app may add keys,
// which an earlier widget ignores ("version" among them); a change an earlier
// widget would misread (a key's meaning, unit or kind of value) is written to
// a file of a new name instead, as a cache file's is.
//
// LanternwickKit/Tests/Fixtures/WidgetSnapshot holds a sample file, a few
// others, and a table of what each reads as (cases.txt); the app's tests and
// the widget's read both.

#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct WidgetSnapshot {
  static constexpr std::string_view fileName = "widget.json";
  // The most a reader takes in: the record is a few hundred bytes.
  static constexpr std::size_t readLimit = 64 * 1024;

  std::chrono::system_clock::time_point updated;  // when the app made it
  std::int64_t serversLeftBehind = 0;             // dev servers left behind (DevServer::isLeftBehind)
  std::int64_t devServers = 0;                    // dev servers listening, those left behind too
  std::int64_t configErrors = 0;                  // the last check's findings of severity error
  std::int64_t configIssues = 0;                  // the last check's findings of any severity
  std::optional<std::int64_t> reclaimableBytes;   // in bytes; none without a disk report
  std::int64_t liveSessions = 0;                  // agent sessions running
  std::int64_t workingSessions = 0;               // of those, the ones working

  bool operator==(const WidgetSnapshot&) const = default;

  // Equal in everything but the time it was made.
  bool sameStatus(const WidgetSnapshot& other) const;

  // The file's text: compact, keys in field order.
  std::string json() const;
  // A snapshot read back from the file's text; the sentence says what is wrong.
  [[nodiscard]] static std::expected<WidgetSnapshot, std::string> parse(std::string_view text);
};

// "updated" as the file stores it: whole seconds in UTC, a fraction of a
// second dropped. Only that form is read, so what was written reads back the
// same.
struct WidgetDateCoding {
  static void decode(const DecodingNode& node, std::chrono::system_clock::time_point& out);
  static Value encode(std::chrono::system_clock::time_point date);
};

constexpr auto jsonFields(std::type_identity<WidgetSnapshot>) {
  return std::tuple{
      codedKey<WidgetDateCoding>("updated", &WidgetSnapshot::updated),
      requiredKey("serversLeftBehind", &WidgetSnapshot::serversLeftBehind),
      requiredKey("devServers", &WidgetSnapshot::devServers),
      requiredKey("configErrors", &WidgetSnapshot::configErrors),
      requiredKey("configIssues", &WidgetSnapshot::configIssues),
      optionalKey("reclaimableBytes", &WidgetSnapshot::reclaimableBytes),
      requiredKey("liveSessions", &WidgetSnapshot::liveSessions),
      requiredKey("workingSessions", &WidgetSnapshot::workingSessions),
  };
}

// The folder both programs share: "<data home>/<group>", where the group is
// the build's "LWAppGroup" value. None for a missing or empty group, or one
// that isn't a plain folder name ("..", or with a "/"), which would put the
// file somewhere else.
std::optional<std::string> widgetFolder(const std::optional<std::string>& appGroup, const std::string& dataHome);

// Writes the snapshot's text to "widget.json" in `folder`, creating the
// folder (0700) and those above it when missing. A reader sees the old file
// or the new one, never a part; a link planted in the file's place is
// refused.
[[nodiscard]] std::expected<void, FileError> writeWidgetFile(const std::string& folder, std::string_view json);

}  // namespace lanternwick
