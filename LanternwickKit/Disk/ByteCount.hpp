#pragma once

// Byte counts as the screens write them, and as outside tools print them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

// A byte count in decimal units, megabytes, gigabytes and terabytes only:
// "300 MB", "1.2 GB", "2 TB". Megabytes take at most one fraction digit,
// gigabytes and terabytes two, rounded half up, trailing zeros dropped; a
// count that rounds to 1000 of a unit is written in the next one. A count
// above zero that rounds to no tenth is "< 0.1 MB", never zero; anything
// below one byte is "0 MB".
std::string formatBytes(int64_t bytes);

// A process's memory in binary units (1 MB is 1,048,576 bytes), megabytes and
// gigabytes only, as memory is usually shown: "300 MB", "1.5 GB", and
// "2048 GB" rather than terabytes. Megabytes take at most one fraction digit,
// gigabytes two, rounded half up, trailing zeros dropped; a count that rounds
// to 1024 MB is written in gigabytes. A count above zero that rounds to no
// tenth is "< 0.1 MB"; anything below one byte is "0 MB".
std::string formatMemory(int64_t bytes);

// The byte count a tool's size text stands for: a number, optional white
// space, and B with an optional prefix K (or k), M, G or T, each optionally
// followed by i: "12 MB", "0.5TB", "2.5GiB". Every prefix is a power of 1000,
// the i forms too (1 KiB is 1000 bytes), and the B must be upper case.
// Spaces and tabs around the text are ignored. None for any other text, or
// for a count beyond a signed 64-bit integer.
std::optional<int64_t> parseByteCount(std::string_view text);

}  // namespace lanternwick
