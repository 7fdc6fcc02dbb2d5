#include "RuleEngine/RulePack/FileFormat.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <array>
#include <utility>

namespace lanternwick {
namespace {

constexpr std::array<std::pair<FileFormat, std::string_view>, 7> fileFormatTexts{{
    {FileFormat::json, "json"},
    {FileFormat::jsonc, "jsonc"},
    {FileFormat::toml, "toml"},
    {FileFormat::markdown, "markdown"},
    {FileFormat::mdc, "mdc"},
    {FileFormat::text, "text"},
    {FileFormat::directory, "directory"},
}};

// Tried in this order; the first ending that matches decides.
constexpr std::array<std::pair<std::string_view, FileFormat>, 6> endings{{
    {".json", FileFormat::json},
    {".jsonc", FileFormat::jsonc},
    {".toml", FileFormat::toml},
    {".mdc", FileFormat::mdc},
    {".md", FileFormat::markdown},
    {".markdown", FileFormat::markdown},
}};

}  // namespace

std::string_view toText(FileFormat format) {
  for (const auto& [value, text] : fileFormatTexts) {
    if (value == format) return text;
  }
  return "text";
}

std::optional<FileFormat> fileFormatFromText(std::string_view text) {
  for (const auto& [value, name] : fileFormatTexts) {
    if (name == text) return value;
  }
  return std::nullopt;
}

FileFormat detectFileFormat(std::string_view path) {
  const std::string lower = lowercased(path);
  for (const auto& [ending, format] : endings) {
    if (std::string_view(lower).ends_with(ending)) return format;
  }
  return FileFormat::text;
}

void decodeInto(const DecodingNode& node, FileFormat& out) { decodeEnumeration(node, out, &fileFormatFromText); }

Value encodeJSON(FileFormat format) { return Value::string(std::string(toText(format))); }

}  // namespace lanternwick
