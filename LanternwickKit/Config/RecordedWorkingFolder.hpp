#pragma once

// The working folder an agent's session file records (a transcript's "cwd"),
// found by the rule pack's pattern for that kind of file. Reads only the
// start of the file, and only of a regular file: a FIFO or a device among an
// agent's files can neither hang nor flood the reader.

#include "RuleEngine/Text/Regex.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace lanternwick {

// The first capture group of `pattern`'s first match in the first `byteLimit`
// bytes of the file at `path` (ill-formed UTF-8 repaired, JSON's "\/" read as
// "/"); nothing when the file can't be read or nothing matches.
std::optional<std::string> recordedWorkingFolder(const std::string& path, const Regex& pattern, std::size_t byteLimit);

}  // namespace lanternwick
