#include "LanternwickKit/Config/JSONValue.hpp"

#include "RuleEngine/Document/JSONWriter.hpp"

namespace lanternwick {

namespace {

void write(const JSONValue& value, std::string& out) {
  if (const auto* text = std::get_if<std::string>(&value.content)) {
    out += quotedJSONString(*text);
  } else if (const auto* elements = std::get_if<JSONValue::Array>(&value.content)) {
    out += '[';
    for (std::size_t index = 0; index < elements->size(); ++index) {
      if (index > 0) out += ',';
      write((*elements)[index], out);
    }
    out += ']';
  } else {
    // A std::map keeps its keys in byte order, which for UTF-8 is code-point order.
    out += '{';
    bool first = true;
    for (const auto& [key, member] : std::get<JSONValue::Object>(value.content)) {
      if (!first) out += ',';
      first = false;
      out += quotedJSONString(key);
      out += ':';
      write(member, out);
    }
    out += '}';
  }
}

}  // namespace

std::string JSONValue::compactText() const {
  std::string out;
  write(*this, out);
  return out;
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::JSONValue>::operator()(const lanternwick::JSONValue& value) const noexcept {
  // The compact text is unique per value: equal values, equal texts.
  return std::hash<std::string>{}(value.compactText());
}
