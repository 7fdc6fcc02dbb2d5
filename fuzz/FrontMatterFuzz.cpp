// Feeds arbitrary bytes to the front-matter parser in both modes. Beyond not
// crashing, it checks what callers rely on: the lenient mode reads everything
// the strict mode reads, to the same document; every position lies inside the
// text; and a text without front matter comes back whole as the body.

#include "RuleEngine/Document/FrontMatterParser.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lanternwick;

namespace {

void checkLocation(const SourceLocation& location, int64_t lineCount) {
  check(location.line >= 1 && location.line <= lineCount);
  check(location.column >= 1);
}

void checkTree(const Node& node, int64_t lineCount) {
  checkLocation(node.location(), lineCount);
  if (auto members = node.value.objectMembers()) {
    for (const Member& member : *members) {
      checkLocation(member.keyLocation(), lineCount);
      checkTree(member.value, lineCount);
    }
  } else if (auto elements = node.value.arrayElements()) {
    for (const Node& element : *elements) checkTree(element, lineCount);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const int64_t lineCount = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  auto strict = FrontMatterParser{.strict = true}.parse(text);
  auto lenient = FrontMatterParser{.strict = false}.parse(text);
  for (const auto* result : {&strict, &lenient}) {
    if (!result->has_value()) {
      checkLocation(result->error().location, lineCount);
      check(!result->error().message.empty());
      continue;
    }
    const MarkdownDocument& document = **result;
    if (!document.frontMatter) {
      check(document.body == text && document.bodyLine == 1);
      continue;
    }
    check(document.bodyLine >= 3 && document.bodyLine <= lineCount + 1);
    checkTree(*document.frontMatter, lineCount);
    (void)document.frontMatter->value.jsonText();
  }
  if (strict.has_value()) {
    check(lenient.has_value());
    check(*strict == *lenient);
  }
  return 0;
}
