#pragma once

// What the transcript targets share: a fixed calendar and "now", and what
// every summary must hold.

#include "LanternwickKit/Sessions/TranscriptParser.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <chrono>
#include <string_view>

namespace lanternwick {

inline const DayCalendar& fuzzCalendar() {
  static const DayCalendar utc("UTC");
  return utc;
}

inline Date fixedNow() { return Date(std::chrono::seconds(1'772'000'000)); }

// Every usage row names its tool, a day and a model, and counts a message.
inline void checkSummary(const TranscriptSummary& summary, std::string_view tool) {
  check(summary.tool == tool);
  for (const UsageRow& row : summary.rows) {
    check(row.tool == tool);
    check(row.day.size() == 10);
    check(row.messages >= 1);
    check(!row.model.empty());
  }
}

}  // namespace lanternwick
