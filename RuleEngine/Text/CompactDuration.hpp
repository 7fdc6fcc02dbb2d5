#pragma once

// The short texts for uptimes and ages: "2h 5m", "3d ago". Both dates come
// from the caller (a clock), so nothing here reads the wall clock.

#include "RuleEngine/Text/Date.hpp"

#include <string>

namespace lanternwick {

// The time from `from` to `to`, truncated to whole seconds (a negative span is
// 0s): "59s", "59m", "1h", "1h 1m", "1d", "1d 23h". Seconds never stand beside
// minutes, nor minutes beside days.
std::string compactDuration(Date from, Date to);
// The larger unit of compactDuration followed by " ago": "3d ago", "0s ago".
std::string compactAgo(Date from, Date to);

}  // namespace lanternwick
