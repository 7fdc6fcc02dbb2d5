/*
 * Turns a value tree into JSON text and builds trees from values in memory. writeJSON starts a
 * recursive walk that appends to a single string: keys and texts pass a UTF-8 check and escaping,
 * numbers get a text form that JSON allows. The walk takes members and elements in stored order,
 * and the style changes only the white space. The builders wrap values in nodes and members, then
 * hand the list to Value, which lays it out in an arena.
 */
#include "RuleEngine/Document/JSONWriter.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <cmath>

namespace lanternwick {
namespace {

// Bytes that need no escape are copied in runs, not one at a time; runStart is the first byte not
// yet written. For a"b the quote at index 1 writes a, moves runStart to 2 and adds \", and the
// append after the loop writes b.
void appendString(std::string_view text, std::string& out) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t runStart = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    // The cast keeps bytes of 0x80 and above out of the control range where char is signed, so
    // multi-byte UTF-8 is copied unescaped.
    unsigned char byte = static_cast<unsigned char>(text[index]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + runStart, index - runStart);
    runStart = index + 1;
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else {
      out += "\\u00";
      out.push_back(hexDigits[byte >> 4]);
      out.push_back(hexDigits[byte & 0x0F]);
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out.push_back('"');
}

void appendSafeString(std::string_view text, std::string& out) {
  if (isValidUTF8(text)) {
    appendString(text, out);
  } else {
    appendString(repairedUTF8(text), out);
  }
}

void appendNumber(double number, std::string& out) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  out += numberText(number);
}

class Writer {
 public:
  Writer(JSONStyle style, std::string& out) : pretty_(style == JSONStyle::pretty), out_(out) {}

  void write(const Value& value, int depth) {
    switch (value.kind()) {
      case Value::Kind::object: {
        const Value::Members members = *value.objectMembers();
        if (members.empty()) {
          out_ += "{}";
          return;
        }
        out_.push_back('{');
        bool first = true;
        for (const Member& member : members) {
          if (!first) out_.push_back(',');
          first = false;
          breakLine(depth + 1);
          appendSafeString(member.key(), out_);
          out_ += pretty_ ? ": " : ":";
          write(member.value.value, depth + 1);
        }
        // The closing brace goes back to the depth of the object itself, two spaces left of its
        // members when pretty.
        breakLine(depth);
        out_.push_back('}');
        return;
      }
      case Value::Kind::array: {
        const Value::Elements elements = *value.arrayElements();
        if (elements.empty()) {
          out_ += "[]";
          return;
        }
        out_.push_back('[');
        bool first = true;
        for (const Node& element : elements) {
          if (!first) out_.push_back(',');
          first = false;
          breakLine(depth + 1);
          write(element.value, depth + 1);
        }
        breakLine(depth);
        out_.push_back(']');
        return;
      }
      case Value::Kind::string: appendSafeString(*value.stringValue(), out_); return;
      case Value::Kind::number:
        // Asked before numberValue, which gives only the nearest double: 9007199254740993 would
        // come out as 9007199254740992.
        if (std::optional<int64_t> kept = value.keptInteger()) {
          out_ += std::to_string(*kept);
        } else {
          appendNumber(*value.numberValue(), out_);
        }
        return;
      case Value::Kind::boolean: out_ += *value.boolValue() ? "true" : "false"; return;
      case Value::Kind::null: out_ += "null"; return;
    }
  }

 private:
  void breakLine(int depth) {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool pretty_;
  std::string& out_;
};

}  // namespace

std::string writeJSON(const Value& value, JSONStyle style) {
  std::string out;
  Writer(style, out).write(value, 0);
  // Added here and not in write, which also runs for each nested value.
  if (style == JSONStyle::pretty) out.push_back('\n');
  return out;
}

std::string quotedJSONString(std::string_view text) {
  std::string out;
  appendSafeString(text, out);
  return out;
}

Node makeNode(Value value) { return Node{std::move(value), SourceLocation{}}; }

Member makeMember(std::string key, Value value) {
  return Member{std::move(key), SourceLocation{}, makeNode(std::move(value))};
}

Value makeObject(std::initializer_list<std::pair<std::string_view, Value>> members) {
  Value::Object object;
  object.reserve(members.size());
  // The elements of an initializer list are const, so each value is copied; for one that lies in
  // an arena that means one more reference, not a copy of its text or list.
  for (const auto& [key, value] : members) object.push_back(makeMember(std::string(key), value));
  return Value::object(std::move(object));
}

Value makeObject(std::vector<std::pair<std::string, Value>> members) {
  Value::Object object;
  object.reserve(members.size());
  for (auto& [key, value] : members) object.push_back(makeMember(std::move(key), std::move(value)));
  return Value::object(std::move(object));
}

Value makeArray(std::initializer_list<Value> elements) {
  Value::Array array;
  array.reserve(elements.size());
  for (const Value& element : elements) array.push_back(makeNode(element));
  return Value::array(std::move(array));
}

Value makeArray(std::vector<Value> elements) {
  Value::Array array;
  array.reserve(elements.size());
  for (Value& element : elements) array.push_back(makeNode(std::move(element)));
  return Value::array(std::move(array));
}

Value makeStringArray(const std::vector<std::string>& texts) {
  Value::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.push_back(makeNode(Value::string(text)));
  return Value::array(std::move(array));
}

}  // namespace lanternwick
