#pragma once

// The program's one type for a point in time: every stored, compared or shown
// moment is a `Date`, whatever its source (a file's times, a log line, git).

#include <chrono>

namespace lanternwick {

using Date = std::chrono::system_clock::time_point;

}  // namespace lanternwick
