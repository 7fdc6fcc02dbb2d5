#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

#include <limits>

namespace lanternwick {

namespace {

// Counts come from files anyone can write: a sum past the largest count stays
// there rather than wrapping.
void addCount(std::int64_t& total, std::int64_t more) {
  if (__builtin_add_overflow(total, more, &total))
    total = more > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

void UsageRow::add(const UsageRow& other) {
  addCount(input, other.input);
  addCount(output, other.output);
  addCount(cacheRead, other.cacheRead);
  addCount(cacheWrite, other.cacheWrite);
  addCount(cacheWriteLong, other.cacheWriteLong);
  addCount(messages, other.messages);
}

std::string UsageRow::dayKey(Date date, const DayCalendar& calendar) { return calendar.day(date).key; }

}  // namespace lanternwick
