// Feeds arbitrary bytes to the rule-pack decoder and, when they decode, to
// validation and back through the writer: whatever decodes must write out and
// read back as an equal pack. Input holding a line "---" is also read as a
// schema and a document, and the document is validated against the schema.

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lanternwick;

namespace {

void checkPack(std::string_view text) {
  auto pack = RulePack::decode(text);
  if (!pack) {
    check(!pack.error().message.empty());
    return;
  }
  (void)pack->validate();
  for (const Rule& rule : pack->rules) check(pack->rule(rule.id) != nullptr);
  for (const ToolSpec& tool : pack->tools) check(pack->tool(tool.id) != nullptr);

  const std::string written = writeJSON(pack->jsonValue());
  auto again = RulePack::decode(written);
  if (!again) {
    // A number too large for a double reads as an infinity, which JSON cannot
    // hold; it is written as null and then fails as a number.
    check(again.error().message.ends_with("expected a number") ||
          again.error().message.ends_with("expected an integer"));
    return;
  }
  // The writer repairs ill-formed UTF-8, so only well-formed text reads back
  // byte for byte.
  if (isValidUTF8(text)) check(*again == *pack);
  check(writeJSON(again->jsonValue()) == written);
}

void checkSchema(std::string_view schemaText, std::string_view documentText) {
  auto schemaNode = JSONParser{}.parse(schemaText);
  auto document = JSONParser{.allowComments = true}.parse(documentText);
  if (!schemaNode || !document) return;
  auto schema = decodeJSON<Schema>(*schemaNode);
  if (!schema) return;
  for (const SchemaValidator::Violation& violation : SchemaValidator::validate(*document, *schema)) {
    check(!violation.message.empty());
    check(violation.location.line >= 1 && violation.location.column >= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkPack(text);
  if (std::size_t separator = text.find("\n---\n"); separator != std::string_view::npos) {
    checkSchema(text.substr(0, separator), text.substr(separator + 5));
  }
  return 0;
}
