#include "RuleEngine/RulePack/FileFormat.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <array>
#include <utility>

namespace lanternwick {
namespace {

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

FileFormat detectFileFormat(std::string_view path) {
  const std::string lower = lowercased(path);
  for (const auto& [ending, format] : endings) {
    if (std::string_view(lower).ends_with(ending)) return format;
  }
  return FileFormat::text;
}

}  // namespace lanternwick
