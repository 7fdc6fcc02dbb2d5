#pragma once

// Reads a configuration file that may be anything a cloned project ships: a
// link to /dev/zero, a named pipe, a file of gigabytes. Only a regular file
// (a link is followed and its target measured) of at most `limit` bytes is
// read, and never more than `limit` + 1 bytes of it, so a file that grows
// while it is read is caught too. Opening never waits for a pipe's writer.

#include "LanternwickKit/Platform/Files.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace lanternwick {

// The whole content, or a `FileError` whose message is one plain sentence
// saying why the file can't be read ("It is a named pipe, not a file.").
[[nodiscard]] std::expected<std::string, FileError> readBounded(const std::string& path, std::uint64_t limit);

}  // namespace lanternwick
