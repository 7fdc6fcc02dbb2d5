#pragma once

// The status the desktop widget shows, as the app leaves it for the widget in
// "widget.json": the widget runs as its own program and reads only this file,
// so both programs build the record from this one header.
//
// The file is one compact JSON object with the fields below as keys;
// "updated" is UTC date-time text with whole seconds ("2026-03-01T09:30:00Z"),
// the counts are integers, and "reclaimableBytes" is left out (never null)
// when there is no disk report. A reader requires every other key and ignores
// keys it doesn't know.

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

  std::chrono::system_clock::time_point updated;
  std::int64_t serversLeftBehind = 0;
  std::int64_t devServers = 0;
  std::int64_t configErrors = 0;                 // findings of severity error
  std::int64_t configIssues = 0;                 // findings of any severity
  std::optional<std::int64_t> reclaimableBytes;  // none without a disk report
  std::int64_t liveSessions = 0;
  std::int64_t workingSessions = 0;

  bool operator==(const WidgetSnapshot&) const = default;

  // Equal in everything but the time it was made.
  bool sameStatus(const WidgetSnapshot& other) const;

  // The file's text: compact, keys in field order.
  std::string json() const;
  // A snapshot read back from the file's text; the sentence says what is wrong.
  [[nodiscard]] static std::expected<WidgetSnapshot, std::string> parse(std::string_view text);
};

// "updated" as the file stores it: whole seconds in UTC. Reading back drops
// nothing a written value held.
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
