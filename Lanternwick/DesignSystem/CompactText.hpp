#pragma once

// The short texts the screens show for uptimes, ages and counts: "2h 5m",
// "3d ago", "1.2K". The dates come from the caller (the model's clock), so
// nothing here reads the wall clock.

#include "RuleEngine/Text/Date.hpp"

#include <QString>

#include <cstdint>

namespace lanternwick {

// The time from `from` to `to`, truncated to whole seconds (a negative span is
// 0s): "59s", "59m", "1h", "1h 1m", "1d", "1d 23h". Seconds never stand beside
// minutes, nor minutes beside days.
QString compactDuration(Date from, Date to);
// The larger unit of compactDuration followed by " ago": "3d ago", "0s ago".
QString compactAgo(Date from, Date to);
// The count in the user's locale's compact short notation, at most one
// fraction digit ("1.2K", "1.5M" in English); below a thousand as it is.
// Follows changes of the default QLocale.
QString compactNumber(std::int64_t value);

}  // namespace lanternwick
