#pragma once

// Dates stored by the system are seconds since 1 January 2001, 00:00:00 UTC
// (the reference date), as a double, so that older stored values keep their
// meaning.

#include "RuleEngine/Document/JSONDecoding.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lanternwick {

// Seconds from the Unix epoch to the reference date.
inline constexpr double referenceDateUnixSeconds = 978307200.0;

inline double secondsSinceReferenceDate(std::chrono::system_clock::time_point date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceDateUnixSeconds;
}

// A stored value that is not a finite number, or lies beyond the clock's
// range (some 250 years either side of 2001), reads as the nearest representable date
// rather than overflowing.
inline std::chrono::system_clock::time_point dateFromReferenceSeconds(double seconds) {
  if (std::isnan(seconds)) seconds = 0;
  seconds = std::clamp(seconds, -8.0e9, 8.0e9);
  auto sinceEpoch = std::chrono::duration<double>(seconds + referenceDateUnixSeconds);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

inline double secondsSinceReferenceDateNow() { return secondsSinceReferenceDate(std::chrono::system_clock::now()); }

// A stored record's date field: `codedKey<ReferenceDateCoding>("startTime", ...)`.
struct ReferenceDateCoding {
  static void decode(const DecodingNode& node, std::chrono::system_clock::time_point& out) {
    double seconds = 0;
    decodeInto(node, seconds);
    if (!node.failed()) out = dateFromReferenceSeconds(seconds);
  }
  static Value encode(std::chrono::system_clock::time_point date) {
    return Value::number(secondsSinceReferenceDate(date));
  }
};

}  // namespace lanternwick
