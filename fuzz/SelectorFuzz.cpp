// Feeds arbitrary selector texts, applied to a document read from the rest of the
// input, to the selector reader. Beyond not crashing, it checks that a failure
// carries one of the four messages and names the whole text, and that every
// match is consistent with the segments that reached it.

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

constexpr std::string_view fallbackDocument =
    R"({"a": {"b": [1, {"c": 2}], "a": 3}, "a": {"b": [4]}, "x.y": {"": [[5]]}, "*": 6})";

}  // namespace

// Input: the selector text, a 0xFF byte, then a JSON document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xff');
  const std::string_view text = input.substr(0, split);

  auto selector = Selector::parse(text);
  if (!selector) {
    const std::string& message = selector.error().message;
    check(selector.error().selector == text);
    check(message == "Selector ends with '.'" || message == "Missing ']'" || message == "Missing closing quote" ||
          (message.starts_with("Expected [*] or [number], found [") && message.ends_with("]")));
    check(selector.error().description() == "Invalid selector \"" + std::string(text) + "\": " + message);
    return 0;
  }
  check(selector->description() == text);
  check(*selector == *Selector::parse(text));

  auto parsed = JSONParser{.allowComments = true}.parse(split == std::string_view::npos ? fallbackDocument
                                                                                        : input.substr(split + 1));
  if (!parsed) parsed = JSONParser{}.parse(fallbackDocument);
  const Node& root = *parsed;

  std::size_t total = 0;
  for (const Selector::Path& path : selector->alternatives()) {
    const auto matches = Selector::resolve(path, root);
    total += matches.size();
    for (const Selector::Match& match : matches) {
      check(match.node != nullptr);
      check(match.path.size() == path.size());
      check(!match.keyLocation || match.key);
      if (path.empty()) check(match.node == &root && !match.key);
      if (!path.empty()) {
        const auto kind = path.back().kind;
        const bool member = kind == Selector::Segment::Kind::key || kind == Selector::Segment::Kind::anyKey;
        check(member == match.keyLocation.has_value());
        if (member) check(*match.key == match.path.back());
      }
    }
  }
  check(selector->matches(root).size() == total);
  return 0;
}
