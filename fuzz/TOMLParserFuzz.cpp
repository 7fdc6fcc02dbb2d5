// Feeds arbitrary bytes to the TOML parser. Besides the sanitizers' checks it
// asserts what callers rely on: a failure names a real place, and a tree never
// nests deeper than the limit, so every recursive walk over it is safe.

#include "RuleEngine/Document/TOMLParser.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using lanternwick::Node;

void checkTree(const Node& node, int level) {
  if (level >= lanternwick::maximumNestingDepth) std::abort();
  if (node.location().line < 1 || node.location().column < 1) std::abort();
  if (auto members = node.value.objectMembers()) {
    for (const auto& member : *members) {
      if (member.keyLocation().line < 1 || member.keyLocation().column < 1) std::abort();
      checkTree(member.value, level + 1);
    }
  } else if (auto elements = node.value.arrayElements()) {
    for (const Node& element : *elements) checkTree(element, level + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = lanternwick::TOMLParser{}.parse(text);
  if (!result) {
    const auto& location = result.error().location;
    if (location.line < 1 || location.column < 1 || result.error().message.empty()) std::abort();
    return 0;
  }
  if (!result->value.isObject()) std::abort();
  checkTree(*result, 0);
  (void)result->value.jsonText();
  return 0;
}
