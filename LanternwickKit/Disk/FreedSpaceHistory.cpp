/*
 * Keeps the cleanup log as a value that load reads from JSON, record changes in memory and save
 * writes back, so a recorded cleanup lasts only once save has run. Both total and weeks sum the
 * entries still kept, so cleanups trimmed by the cap drop out of them. The time of the last
 * automatic cleanup is held apart from the entries, so trimming never changes when the next one is
 * due.
 */
#include "LanternwickKit/Disk/FreedSpaceHistory.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {

std::string FreedSpaceHistory::standardLocation() { return stateFolder() + "/freed-space.json"; }

FreedSpaceHistory FreedSpaceHistory::load(const std::string& location) {
  auto contents = readFile(location);
  if (!contents) return {};
  auto root = JSONParser{}.parse(*contents);
  if (!root) return {};
  auto history = decodeJSON<FreedSpaceHistory>(*root);
  if (!history) return {};
  return std::move(*history);
}

void FreedSpaceHistory::save(const std::string& location) const {
  (void)createFolders(parentFolder(location));
  (void)writeStateFileAtomically(location, writeJSON(encodeJSON(*this)));
}

void FreedSpaceHistory::record(int64_t bytes, bool automatic, Date date) {
  if (bytes < 1) return;
  entries.push_back(Entry{date, bytes, automatic});
  // Drops from the front, the earliest recorded: with 1001 entries the range is just the first
  // one.
  if (entries.size() > maxEntries) entries.erase(entries.begin(), entries.end() - maxEntries);
  if (automatic) lastAutomaticCleanup = date;
}

int64_t FreedSpaceHistory::total() const {
  int64_t sum = 0;
  for (const Entry& entry : entries) sum += entry.bytes;
  return sum;
}

std::vector<FreedSpaceHistory::Week> FreedSpaceHistory::weeks(int count, Date now, const WeekCalendar& calendar) const {
  std::vector<Week> result;
  if (count <= 0) return result;
  std::optional<Date> current = calendar.weekStart(now);
  if (!current) return result;
  // A count of 3 gives the offsets -2, -1 and 0, so the current week comes last.
  for (int offset = -(count - 1); offset <= 0; ++offset) {
    std::optional<Date> start = calendar.addingWeeks(*current, offset);
    if (!start) continue;
    std::optional<Date> end = calendar.addingWeeks(*start, 1);
    if (!end) continue;
    int64_t sum = 0;
    for (const Entry& entry : entries) {
      // The end is exclusive: an entry dated exactly at the next week's start counts in that week
      // alone.
      if (*start <= entry.date && entry.date < *end) sum += entry.bytes;
    }
    result.push_back(Week{*start, sum});
  }
  return result;
}

bool FreedSpaceHistory::isAutomaticCleanupDue(Date now) const {
  if (!lastAutomaticCleanup) return true;
  return std::chrono::duration<double>(now - *lastAutomaticCleanup).count() >= automaticInterval;
}

}  // namespace lanternwick
