#include "RuleEngine/RulePack/FileFormat.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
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
constexpr std::size_t longestEnding = 9;
static_assert(std::ranges::all_of(endings, [](const auto& each) { return each.first.size() <= longestEnding; }));

}  // namespace

FileFormat detectFileFormat(std::string_view path) {
  // An ASCII character lowers to one ASCII character whatever stands before
  // it, so a path that ends in ASCII as long as the longest ending is told by
  // its end alone; others are lowered whole (the Kelvin sign lowers to "k").
  const std::string_view end = path.substr(path.size() - std::min(path.size(), longestEnding));
  std::string lower;
  if (isASCII(end)) {
    lower.assign(end);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  } else {
    lower = lowercased(path);
  }
  for (const auto& [ending, format] : endings) {
    if (std::string_view(lower).ends_with(ending)) return format;
  }
  return FileFormat::text;
}

}  // namespace lanternwick
