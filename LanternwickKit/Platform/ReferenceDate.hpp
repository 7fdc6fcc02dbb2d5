#pragma once

// Dates stored by the system are seconds since 1 January 2001, 00:00:00 UTC
// (the reference date), as a double, so that older stored values keep their
// meaning.

#include <chrono>

namespace lanternwick {

// Seconds from the Unix epoch to the reference date.
inline constexpr double referenceDateUnixSeconds = 978307200.0;

inline double secondsSinceReferenceDate(std::chrono::system_clock::time_point date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceDateUnixSeconds;
}

inline std::chrono::system_clock::time_point dateFromReferenceSeconds(double seconds) {
  auto sinceEpoch = std::chrono::duration<double>(seconds + referenceDateUnixSeconds);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

inline double secondsSinceReferenceDateNow() {
  return secondsSinceReferenceDate(std::chrono::system_clock::now());
}

}  // namespace lanternwick
