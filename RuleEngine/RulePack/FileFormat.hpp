#pragma once

// The format of a configuration file, which decides how the engine parses it.

#include "RuleEngine/RulePack/JSONDecoding.hpp"

#include <optional>
#include <string_view>

namespace lanternwick {

enum class FileFormat {
  json,
  jsonc,
  toml,
  markdown,
  mdc,
  text,
  directory,  // the path names a folder; only a pack's path record says so
};

// The raw value as the pack writes it: the case name ("json", "mdc", ...).
std::string_view toText(FileFormat format);
// Exact raw values only; any other spelling or case gives nothing.
std::optional<FileFormat> fileFormatFromText(std::string_view text);

// The format told from the ending of a path, case-insensitively: ".json",
// ".jsonc", ".toml", ".mdc", ".md", ".markdown"; anything else is text. Never
// gives `directory`.
FileFormat detectFileFormat(std::string_view path);

void decodeInto(const DecodingNode& node, FileFormat& out);
Value encodeJSON(FileFormat format);

}  // namespace lanternwick
