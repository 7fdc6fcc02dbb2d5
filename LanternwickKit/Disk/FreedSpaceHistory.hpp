#pragma once

// The log of bytes freed by cleanups, in "freed-space.json" in the state
// folder: its total, the sums of recent calendar weeks, and when the weekly
// automatic cleanup is due. A plain value owned by the app; dates are
// handed in, never read from the clock here.

#include "LanternwickKit/Platform/ReferenceDate.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/WeekCalendar.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace lanternwick {

struct FreedSpaceHistory {
  struct Entry {
    Date date;               // when the cleanup finished
    int64_t bytes = 0;       // at least 1
    bool automatic = false;  // the weekly automatic cleanup

    bool operator==(const Entry&) const = default;
  };

  struct Week {
    Date start;  // the week's first instant
    int64_t bytes = 0;

    bool operator==(const Week&) const = default;
  };

  static constexpr std::size_t maxEntries = 1000;
  static constexpr double automaticInterval = 604800;  // seconds: one week

  std::vector<Entry> entries;  // oldest first
  std::optional<Date> lastAutomaticCleanup;

  // "<state folder>/freed-space.json".
  static std::string standardLocation();

  // The stored history; a missing, unreadable or damaged file gives an empty one.
  static FreedSpaceHistory load(const std::string& location);
  // Writes the file atomically (0600); failures pass silently.
  void save(const std::string& location) const;

  // Appends a cleanup that freed at least one byte, keeping the newest 1000;
  // an automatic one also becomes the last automatic cleanup.
  void record(int64_t bytes, bool automatic, Date date);

  int64_t total() const;

  // The last `count` calendar weeks up to the one holding `now`, oldest first,
  // each with the bytes of the entries dated in it (0 included).
  std::vector<Week> weeks(int count, Date now, const WeekCalendar& calendar) const;

  // True with no automatic cleanup yet, or a full week after the last one.
  bool isAutomaticCleanupDue(Date now) const;

  bool operator==(const FreedSpaceHistory&) const = default;
};

constexpr auto jsonFields(std::type_identity<FreedSpaceHistory::Entry>) {
  return std::tuple{requiredKey("automatic", &FreedSpaceHistory::Entry::automatic),
                    requiredKey("bytes", &FreedSpaceHistory::Entry::bytes),
                    codedKey<ReferenceDateCoding>("date", &FreedSpaceHistory::Entry::date)};
}

constexpr auto jsonFields(std::type_identity<FreedSpaceHistory>) {
  return std::tuple{
      requiredKey("entries", &FreedSpaceHistory::entries),
      optionalCodedKey<ReferenceDateCoding>("lastAutomaticCleanup", &FreedSpaceHistory::lastAutomaticCleanup)};
}

}  // namespace lanternwick
