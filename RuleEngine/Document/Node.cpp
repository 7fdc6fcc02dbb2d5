#include "RuleEngine/Document/Node.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace lanternwick {

std::string SourceLocation::description() const {
  return std::to_string(line) + ":" + std::to_string(column);
}

Value::Value() : storage_(std::monostate{}) {}
Value::Value(Storage storage) : storage_(std::move(storage)) {}
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value Value::object(Object members) { return Value(Storage(std::in_place_index<0>, std::move(members))); }
Value Value::array(Array elements) { return Value(Storage(std::in_place_index<1>, std::move(elements))); }
Value Value::string(std::string text) { return Value(Storage(std::in_place_index<2>, std::move(text))); }
Value Value::number(double number) { return Value(Storage(std::in_place_index<3>, number)); }
Value Value::boolean(bool flag) { return Value(Storage(std::in_place_index<4>, flag)); }
Value Value::null() { return Value(); }

Value::Kind Value::kind() const { return static_cast<Kind>(storage_.index()); }

const Value::Object* Value::objectMembers() const { return std::get_if<0>(&storage_); }
const Value::Array* Value::arrayElements() const { return std::get_if<1>(&storage_); }
const std::string* Value::stringValue() const { return std::get_if<2>(&storage_); }

std::optional<double> Value::numberValue() const {
  if (const double* number = std::get_if<3>(&storage_)) return *number;
  return std::nullopt;
}

std::optional<bool> Value::boolValue() const {
  if (const bool* flag = std::get_if<4>(&storage_)) return *flag;
  return std::nullopt;
}

const Node* Value::lookup(std::string_view key) const {
  const Object* members = objectMembers();
  if (members == nullptr) return nullptr;
  for (auto member = members->rbegin(); member != members->rend(); ++member) {
    if (textEquals(member->key, key)) return &member->value;
  }
  return nullptr;
}

bool isIntegral(double number) {
  return std::isfinite(number) && std::round(number) == number && std::fabs(number) < 1e15;
}

std::string numberText(double number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  if (isIntegral(number)) return std::to_string(static_cast<int64_t>(number));
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::string quotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  auto appendCluster = [&](std::size_t begin, std::size_t end) {
    if (end - begin == 1) {
      switch (text[begin]) {
        case '"': out += "\\\""; return true;
        case '\\': out += "\\\\"; return true;
        case '\n': out += "\\n"; return true;
        default: break;
      }
    }
    out.append(text.substr(begin, end - begin));
    return true;
  };
  if (isASCII(text)) {
    // The only multi-byte cluster in ASCII is CR LF, which is copied as it is.
    for (std::size_t index = 0; index < text.size(); ++index) {
      if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
        out += "\r\n";
        ++index;
        continue;
      }
      appendCluster(index, index + 1);
    }
  } else {
    forEachGrapheme(text, appendCluster);
  }
  out.push_back('"');
  return out;
}

namespace {

void appendJSON(const Value& value, std::string& out) {
  switch (value.kind()) {
    case Value::Kind::object: {
      const auto& members = *value.objectMembers();
      // Collect in file order so the last occurrence of a key wins, then sort.
      std::map<std::string, std::pair<const std::string*, const Node*>> byKey;
      for (const Member& member : members) {
        std::string key = normalizedNFC(member.key);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
          byKey.emplace(std::move(key), std::pair{&member.key, &member.value});
        } else {
          found->second.second = &member.value;
        }
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [normalized, entry] : byKey) {
        if (!first) out.push_back(',');
        first = false;
        out += quotedText(*entry.first);
        out.push_back(':');
        appendJSON(entry.second->value, out);
      }
      out.push_back('}');
      return;
    }
    case Value::Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Node& element : *value.arrayElements()) {
        if (!first) out.push_back(',');
        first = false;
        appendJSON(element.value, out);
      }
      out.push_back(']');
      return;
    }
    case Value::Kind::string:
      out += quotedText(*value.stringValue());
      return;
    case Value::Kind::number:
      out += numberText(*value.numberValue());
      return;
    case Value::Kind::boolean:
      out += *value.boolValue() ? "true" : "false";
      return;
    case Value::Kind::null:
      out += "null";
      return;
  }
}

}  // namespace

std::string Value::jsonText() const {
  std::string out;
  appendJSON(*this, out);
  return out;
}

std::string Value::plainText() const {
  if (const std::string* text = stringValue()) return *text;
  return jsonText();
}

std::string_view Value::schemaType() const {
  switch (kind()) {
    case Kind::object: return "object";
    case Kind::array: return "array";
    case Kind::string: return "string";
    case Kind::number: return isIntegral(*numberValue()) ? "integer" : "number";
    case Kind::boolean: return "boolean";
    case Kind::null: return "null";
  }
  return "null";
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::object: return *a.objectMembers() == *b.objectMembers();
    case Value::Kind::array: return *a.arrayElements() == *b.arrayElements();
    case Value::Kind::string: return textEquals(*a.stringValue(), *b.stringValue());
    case Value::Kind::number: return *a.numberValue() == *b.numberValue();
    case Value::Kind::boolean: return *a.boolValue() == *b.boolValue();
    case Value::Kind::null: return true;
  }
  return false;
}

bool operator==(const Member& a, const Member& b) {
  return a.keyLocation == b.keyLocation && textEquals(a.key, b.key) && a.value == b.value;
}

}  // namespace lanternwick
