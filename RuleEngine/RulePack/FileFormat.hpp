#pragma once

// The format of a configuration file, which decides how the engine parses it.

#include "RuleEngine/Document/JSONRecord.hpp"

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
constexpr auto textTable(FileFormat) {
  return enumTexts<FileFormat>({
      {FileFormat::json, "json"},
      {FileFormat::jsonc, "jsonc"},
      {FileFormat::toml, "toml"},
      {FileFormat::markdown, "markdown"},
      {FileFormat::mdc, "mdc"},
      {FileFormat::text, "text"},
      {FileFormat::directory, "directory"},
  });
}

// The format told from the ending of a path, case-insensitively: ".json",
// ".jsonc", ".toml", ".mdc", ".md", ".markdown"; anything else is text. Never
// gives `directory`.
FileFormat detectFileFormat(std::string_view path);

}  // namespace lanternwick
