#pragma once

// What one agent transcript yields: its session, its working folder, when it
// ran, its token use per day, tool, model and project, and the skills it used.

#include "LanternwickKit/Sessions/DayCalendar.hpp"
#include "RuleEngine/RulePack/JSONDecoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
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

struct TranscriptSummary {
  std::string tool;
  std::optional<std::string> sessionID;
  std::optional<std::string> cwd;
  std::optional<Date> started;       // the earliest timestamp read
  std::optional<Date> lastActivity;  // the latest timestamp of the lines read for usage
  std::vector<UsageRow> rows;
  TextMap<SkillUse> skills;  // by skill name as written; always empty for Codex

  bool operator==(const TranscriptSummary&) const = default;
};

// Stored form: objects keyed by field name, dates as seconds since 1 January
// 2001; absent optional fields are left out.
void decodeInto(const DecodingNode& node, UsageRow& out);
void decodeInto(const DecodingNode& node, SkillUse& out);
void decodeInto(const DecodingNode& node, TranscriptSummary& out);
Value encodeJSON(const UsageRow& row);
Value encodeJSON(const SkillUse& use);
Value encodeJSON(const TranscriptSummary& summary);

}  // namespace lanternwick
