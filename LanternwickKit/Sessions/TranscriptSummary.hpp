#pragma once

// What one agent transcript yields: its session, its working folder, when it
// ran, its token use per day, tool, model and project, and the skills it used.

#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONDecoding.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// The token use of one day, tool, model and project.
struct UsageRow {
  std::string day;      // "2026-03-01", from `dayKey`
  std::string tool;     // "claude-code" or "codex"
  std::string model;    // as the transcript writes it; "unknown" when it names none
  std::string project;  // the working folder as written; empty when none is known
  std::int64_t input = 0;  // not read from the prompt cache
  std::int64_t output = 0;
  std::int64_t cacheRead = 0;
  std::int64_t cacheWrite = 0;      // for Claude Code the five-minute writes when broken down
  std::int64_t cacheWriteLong = 0;  // one-hour writes; 0 for Codex
  std::int64_t messages = 0;

  // Adds the six counts; the four texts stay.
  void add(const UsageRow& other);

  // The day `date` falls on in `calendar`, as "%04d-%02d-%02d".
  static std::string dayKey(Date date, const DayCalendar& calendar);

  bool operator==(const UsageRow&) const = default;
};

struct SkillUse {
  std::int64_t count = 0;
  std::optional<Date> lastUsed;

  bool operator==(const SkillUse&) const = default;
};

// One Claude Code message counted in the summary's rows, by its message id (else
// its request id): a resumed or forked session copies messages into another
// transcript, and across transcripts each still counts once.
struct MessageUse {
  std::string key;
  std::int64_t row = 0;  // the index of the row it is counted in
  bool final = false;    // counted from a line with a stop reason
  std::int64_t input = 0;
  std::int64_t output = 0;
  std::int64_t cacheRead = 0;
  std::int64_t cacheWrite = 0;
  std::int64_t cacheWriteLong = 0;

  bool operator==(const MessageUse&) const = default;
};

struct TranscriptSummary {
  std::string tool;
  std::optional<std::string> sessionID;
  std::optional<std::string> cwd;
  std::optional<Date> started;       // the earliest timestamp read
  std::optional<Date> lastActivity;  // the latest timestamp of the lines read for usage
  std::vector<UsageRow> rows;
  TextMap<SkillUse> skills;  // by skill name as written; always empty for Codex
  std::vector<MessageUse> messageUses;  // the rows' messages that have an id, by key; empty for Codex

  bool operator==(const TranscriptSummary&) const = default;
};

// Stored form: objects keyed by field name, dates as seconds since 1 January
// 2001; absent optional fields are left out.
constexpr auto jsonFields(std::type_identity<UsageRow>) {
  return std::tuple{requiredKey("day", &UsageRow::day),
                    requiredKey("tool", &UsageRow::tool),
                    requiredKey("model", &UsageRow::model),
                    requiredKey("project", &UsageRow::project),
                    requiredKey("input", &UsageRow::input),
                    requiredKey("output", &UsageRow::output),
                    requiredKey("cacheRead", &UsageRow::cacheRead),
                    requiredKey("cacheWrite", &UsageRow::cacheWrite),
                    requiredKey("cacheWriteLong", &UsageRow::cacheWriteLong),
                    requiredKey("messages", &UsageRow::messages)};
}

constexpr auto jsonFields(std::type_identity<SkillUse>) {
  return std::tuple{requiredKey("count", &SkillUse::count),
                    optionalCodedKey<ReferenceDateCoding>("lastUsed", &SkillUse::lastUsed)};
}

constexpr auto jsonFields(std::type_identity<MessageUse>) {
  return std::tuple{requiredKey("key", &MessageUse::key),
                    requiredKey("row", &MessageUse::row),
                    requiredKey("final", &MessageUse::final),
                    requiredKey("input", &MessageUse::input),
                    requiredKey("output", &MessageUse::output),
                    requiredKey("cacheRead", &MessageUse::cacheRead),
                    requiredKey("cacheWrite", &MessageUse::cacheWrite),
                    requiredKey("cacheWriteLong", &MessageUse::cacheWriteLong)};
}

constexpr auto jsonFields(std::type_identity<TranscriptSummary>) {
  return std::tuple{requiredKey("tool", &TranscriptSummary::tool),
                    optionalKey("sessionID", &TranscriptSummary::sessionID),
                    optionalKey("cwd", &TranscriptSummary::cwd),
                    optionalCodedKey<ReferenceDateCoding>("started", &TranscriptSummary::started),
                    optionalCodedKey<ReferenceDateCoding>("lastActivity", &TranscriptSummary::lastActivity),
                    requiredKey("rows", &TranscriptSummary::rows),
                    requiredKey("skills", &TranscriptSummary::skills),
                    keyOrEmpty("messageUses", &TranscriptSummary::messageUses)};
}

}  // namespace lanternwick
