// Feeds arbitrary bytes to the JSON parser in both modes. Beyond not crashing,
// it checks what callers rely on: strict JSON is also valid JSONC with the same
// tree, errors carry a real position, and whatever parses can be written out
// and read back to the same text.

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lanternwick;

namespace {

void checkWritten(const Node& node) {
  (void)node.value.jsonText();
  (void)node.value.plainText();
  std::string compact = writeJSON(node.value);
  std::string pretty = writeJSON(node.value, JSONStyle::pretty);
  auto reparsed = JSONParser{}.parse(compact);
  check(reparsed.has_value());
  check(writeJSON(reparsed->value) == compact);
  auto reparsedPretty = JSONParser{}.parse(pretty);
  check(reparsedPretty.has_value());
  check(writeJSON(reparsedPretty->value) == compact);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto strict = JSONParser{.allowComments = false}.parse(text);
  auto jsonc = JSONParser{.allowComments = true}.parse(text);
  for (const auto* result : {&strict, &jsonc}) {
    if (result->has_value()) {
      checkWritten(**result);
    } else {
      check(result->error().location.line >= 1 && result->error().location.column >= 1);
      check(!result->error().message.empty());
    }
  }
  if (strict.has_value()) {
    check(jsonc.has_value());
    check(*strict == *jsonc);
  }
  return 0;
}
