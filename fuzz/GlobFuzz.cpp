// Feeds arbitrary globs, home folders and paths to the glob translator and its
// matcher. Beyond not crashing, it checks that a compiled glob keeps its
// translation, that an error names the pattern, that a glob without any
// wildcard matches exactly the paths that end in its text, and that the
// native form answers as the expression does.

#include "RuleEngine/Document/Glob.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

bool isPrintableASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

// Input: the pattern, a 0xFF byte, the home folder, a 0xFF byte, the path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\xff');
  const std::string_view pattern = input.substr(0, first);
  std::string_view home = "/home/me";
  std::string_view path = "/home/me/.config/tool/settings.json";
  if (first != std::string_view::npos) {
    const std::size_t second = input.find('\xff', first + 1);
    home = input.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    if (second != std::string_view::npos) path = input.substr(second + 1);
  }

  auto source = Glob::regexSource(pattern);
  auto glob = Glob::compile(pattern);
  if (!glob) {
    check(glob.error().pattern == pattern);
    check(glob.error().message() == "Invalid file glob \"" + std::string(pattern) + "\"");
    return 0;
  }
  check(source.has_value() && *source == glob->regexSource());
  check(glob->pattern() == pattern);

  const Glob::Matcher matcher = glob->matcher(home);
  const bool matched = matcher.matches(path);

  // The expression gives up (no match) past its time limit, which many "*"
  // over a long path can reach; only a small case must agree both ways.
  const bool byExpression = matcher.matchesByExpression(path);
  check(!byExpression || matched);
  if (std::count(pattern.begin(), pattern.end(), '*') <= 3 && path.size() <= 128) check(matched == byExpression);

  const bool literal = pattern.find_first_of("*?[{") == std::string_view::npos && !pattern.starts_with('~');
  if (literal && isPrintableASCII(pattern) && isPrintableASCII(path)) {
    const bool expected =
        pattern.starts_with('/') ? path == pattern : path == pattern || path.ends_with("/" + std::string(pattern));
    check(matched == expected);
  }
  return 0;
}
