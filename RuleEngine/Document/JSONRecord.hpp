#pragma once

// A stored record's keys, declared once and read by both directions.
//
// A record lists its keys in a `jsonFields` overload next to it, found by
// argument-dependent lookup; `decodeInto` reads the keys in that order (so the
// first problem met is the one reported) and `encodeJSON` writes them in that
// order:
//
//   constexpr auto jsonFields(std::type_identity<ReleaseNote>) {
//     return std::tuple{requiredKey("version", &ReleaseNote::version),
//                       requiredKey("notes", &ReleaseNote::notes),
//                       optionalKey("source", &ReleaseNote::source)};
//   }
//
// A member stored in another form takes a `codedKey<Coding>`. An enumeration
// with a `textTable` (EnumText.hpp) is coded as its exact text.

#include "RuleEngine/Document/EnumText.hpp"
#include "RuleEngine/Document/JSONDecoding.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lanternwick {

// How a key is read and written.
enum class KeyPresence {
  required,  // must be present and not null; always written
  optional,  // may be absent or null; written only when present
  orEmpty,   // may be absent or null (read as empty); always written
};

template <class Record, class Member, KeyPresence presence>
struct JSONField {
  std::string_view key;
  Member Record::*member;

  void decode(const DecodingNode& node, Record& out) const {
    if constexpr (presence == KeyPresence::required) {
      out.*member = node.required<Member>(key);
    } else if constexpr (presence == KeyPresence::optional) {
      out.*member = node.optional<typename Member::value_type>(key);
    } else {
      out.*member = node.optional<Member>(key).value_or(Member{});
    }
  }

  void encode(ObjectEncoder& object, const Record& record) const {
    if constexpr (presence == KeyPresence::optional) {
      object.optional(key, record.*member);
    } else {
      object.required(key, record.*member);
    }
  }
};

template <class Record, class Member>
constexpr JSONField<Record, Member, KeyPresence::required> requiredKey(std::string_view key, Member Record::*member) {
  return {key, member};
}

template <class Record, class Member>
constexpr JSONField<Record, std::optional<Member>, KeyPresence::optional> optionalKey(
    std::string_view key, std::optional<Member> Record::*member) {
  return {key, member};
}

template <class Record, class Member>
constexpr JSONField<Record, Member, KeyPresence::orEmpty> keyOrEmpty(std::string_view key, Member Record::*member) {
  return {key, member};
}

// A required key stored in another form than its member's type (a date as
// seconds, a narrower integer): `Coding::decode(const DecodingNode&, Member&)`
// reads it and `Coding::encode(const Member&)` writes it.
template <class Record, class Member, class Coding>
struct CodedJSONField {
  std::string_view key;
  Member Record::*member;

  void decode(const DecodingNode& node, Record& out) const {
    if (node.failed()) return;
    CodingPathLink link{node.link(), key, -1};
    const Node* value = node.value().lookup(key);
    if (!value) {
      node.child(node.node(), link).fail("missing required key");
      return;
    }
    Coding::decode(node.child(*value, link), out.*member);
  }

  void encode(ObjectEncoder& object, const Record& record) const { object.add(key, Coding::encode(record.*member)); }
};

template <class Coding, class Record, class Member>
constexpr CodedJSONField<Record, Member, Coding> codedKey(std::string_view key, Member Record::*member) {
  return {key, member};
}

// An optional key stored in another form: absent or null reads as none, and
// none is not written.
template <class Record, class Member, class Coding>
struct OptionalCodedJSONField {
  std::string_view key;
  std::optional<Member> Record::*member;

  void decode(const DecodingNode& node, Record& out) const {
    if (node.failed()) return;
    const Node* value = node.value().lookup(key);
    if (!value || value->value.isNull()) {
      (out.*member).reset();
      return;
    }
    CodingPathLink link{node.link(), key, -1};
    Member decoded{};
    Coding::decode(node.child(*value, link), decoded);
    if (!node.failed()) out.*member = std::move(decoded);
  }

  void encode(ObjectEncoder& object, const Record& record) const {
    if (record.*member) object.add(key, Coding::encode(*(record.*member)));
  }
};

template <class Coding, class Record, class Member>
constexpr OptionalCodedJSONField<Record, Member, Coding> optionalCodedKey(std::string_view key,
                                                                          std::optional<Member> Record::*member) {
  return {key, member};
}

// A coded key that may be absent or null, read as the member's default, and
// always written: for members whose default means "not known" (a parent pid of 0).
template <class Record, class Member, class Coding>
struct DefaultedCodedJSONField {
  std::string_view key;
  Member Record::*member;

  void decode(const DecodingNode& node, Record& out) const {
    if (node.failed()) return;
    const Node* value = node.value().lookup(key);
    if (!value || value->value.isNull()) {
      out.*member = Member{};
      return;
    }
    CodingPathLink link{node.link(), key, -1};
    Coding::decode(node.child(*value, link), out.*member);
  }

  void encode(ObjectEncoder& object, const Record& record) const { object.add(key, Coding::encode(record.*member)); }
};

template <class Coding, class Record, class Member>
constexpr DefaultedCodedJSONField<Record, Member, Coding> codedKeyOrDefault(std::string_view key,
                                                                            Member Record::*member) {
  return {key, member};
}

// An integer member of another width or sign than JSON's 64-bit integer; a
// number outside the member's range is refused rather than wrapped. (An
// unsigned value past the signed range is written as a double, which reads
// back refused: no member holding one is stored.)
template <std::integral Integer>
struct IntegerCoding {
  static void decode(const DecodingNode& node, Integer& out) {
    int64_t wide = 0;
    decodeInto(node, wide);
    if (node.failed()) return;
    if (!std::in_range<Integer>(wide)) {
      node.fail("out of range");
      return;
    }
    out = static_cast<Integer>(wide);
  }
  static Value encode(Integer value) {
    if (std::in_range<int64_t>(value)) return encodeJSON(static_cast<int64_t>(value));
    return Value::number(static_cast<double>(value));
  }
};

template <class Record>
concept JSONRecord = std::is_class_v<Record> && requires {
  jsonFields(std::type_identity<Record>{});
};

namespace detail {
template <class Record>
inline constexpr auto recordFields = jsonFields(std::type_identity<Record>{});
}  // namespace detail

template <JSONRecord Record>
void decodeInto(const DecodingNode& node, Record& out) {
  if (!node.expectObject()) return;
  std::apply([&](const auto&... field) { (field.decode(node, out), ...); }, detail::recordFields<Record>);
}

template <JSONRecord Record>
Value encodeJSON(const Record& record) {
  ObjectEncoder object;
  std::apply([&](const auto&... field) { (field.encode(object, record), ...); }, detail::recordFields<Record>);
  return std::move(object).finish();
}

template <TextEnumeration E>
void decodeInto(const DecodingNode& node, E& out) {
  const OptionalView<std::string_view> text = node.value().stringValue();
  if (!text) {
    node.fail("expected a string");
    return;
  }
  if (std::optional<E> value = enumFromText<E>(*text)) {
    out = *value;
  } else {
    node.fail("unknown value " + quotedText(*text));
  }
}

template <TextEnumeration E>
Value encodeJSON(E value) {
  return Value::string(std::string(toText(value)));
}

}  // namespace lanternwick
