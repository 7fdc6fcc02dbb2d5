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
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

// The token use of one day, tool, model and project.
struct UsageRow {
  std::string day;         // "2026-03-01", from `dayKey`
  std::string tool;        // "claude-code" or "codex"
  std::string model;       // as the transcript writes it; "unknown" when it names none
  std::string project;     // the working folder as written; empty when none is known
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

// One Claude Code message counted in the summary's rows. A resumed or forked
// session copies messages into another transcript, and across transcripts each
// still counts once: its key is a 64-bit hash of its message id and its request
// id (`messageKey`), which tells one API request from another.
struct MessageUse {
  std::uint64_t key = 0;
  std::int64_t row = 0;  // the index of the row it is counted in
  bool final = false;    // counted from a line with a stop reason
  std::int64_t input = 0;
  std::int64_t output = 0;
  std::int64_t cacheRead = 0;
  std::int64_t cacheWrite = 0;
  std::int64_t cacheWriteLong = 0;

  bool operator==(const MessageUse&) const = default;
};

// The key of a message: the same ids give the same key in every run, so keys
// can be kept in the cache file. None when the message has neither id.
std::optional<std::uint64_t> messageKey(const std::optional<std::string_view>& messageID,
                                        const std::optional<std::string_view>& requestID);

// The messages of one summary, packed into one string: each its key (eight
// bytes), then its row and final flag and its five counts as variable-length
// integers, some 20 bytes a message where a record of its own took ten times
// that in memory and in the cache file.
class MessageUses {
 public:
  MessageUses() = default;
  // The packed bytes as `bytes()` gave them; none unless they unpack whole.
  static std::optional<MessageUses> fromBytes(std::string bytes);

  void add(const MessageUse& use);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::string& bytes() const { return bytes_; }

  // Every message, in the order added.
  std::vector<MessageUse> unpacked() const;

  bool operator==(const MessageUses&) const = default;

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

// Stored as the packed bytes in Base64.
struct MessageUsesCoding {
  static void decode(const DecodingNode& node, MessageUses& out);
  static Value encode(const MessageUses& uses);
};

struct TranscriptSummary {
  std::string tool;
  std::optional<std::string> sessionID;
  std::optional<std::string> cwd;
  std::optional<Date> started;       // the earliest timestamp read
  std::optional<Date> lastActivity;  // the latest timestamp of the lines read for usage
  std::vector<UsageRow> rows;
  TextMap<SkillUse> skills;  // by skill name as written; always empty for Codex
  MessageUses messageUses;   // the rows' messages that have an id, by key; empty for Codex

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

constexpr auto jsonFields(std::type_identity<TranscriptSummary>) {
  return std::tuple{requiredKey("tool", &TranscriptSummary::tool),
                    optionalKey("sessionID", &TranscriptSummary::sessionID),
                    optionalKey("cwd", &TranscriptSummary::cwd),
                    optionalCodedKey<ReferenceDateCoding>("started", &TranscriptSummary::started),
                    optionalCodedKey<ReferenceDateCoding>("lastActivity", &TranscriptSummary::lastActivity),
                    requiredKey("rows", &TranscriptSummary::rows),
                    requiredKey("skills", &TranscriptSummary::skills),
                    codedKeyOrDefault<MessageUsesCoding>("messageUses", &TranscriptSummary::messageUses)};
}

}  // namespace lanternwick
