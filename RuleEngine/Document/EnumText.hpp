#pragma once

// The text forms of an enumeration, from one table read in both directions.
//
// An enumeration gets its texts by a `textTable` overload next to it, found by
// argument-dependent lookup, that lists every case once with its text:
//
//   enum class Severity { error, warning, info };
//   constexpr auto textTable(Severity) {
//     return enumTexts<Severity>({{Severity::error, "error"}, {Severity::warning, "warning"},
//                                 {Severity::info, "info"}});
//   }
//
// `toText`, `enumFromText` and `allCases` then work for it, and the record
// codec reads and writes it as its text.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace lanternwick {

template <class E>
struct EnumText {
  E value;
  std::string_view text;
};

// Builds a table without counting its entries by hand.
template <class E, std::size_t N>
constexpr std::array<EnumText<E>, N> enumTexts(const EnumText<E> (&entries)[N]) {
  return std::to_array(entries);
}

template <class E>
concept TextEnumeration = std::is_enum_v<E> && requires(E value) {
  textTable(value);
};

namespace detail {
// One table per enumeration, built once.
template <class E>
inline constexpr auto enumTextTable = textTable(E{});
}  // namespace detail

// The text of a case; empty for a value outside the table.
template <TextEnumeration E>
constexpr std::string_view toText(E value) {
  for (const EnumText<E>& entry : detail::enumTextTable<E>) {
    if (entry.value == value) return entry.text;
  }
  return {};
}

// The case whose text is exactly `text`; no other spelling or case.
template <TextEnumeration E>
constexpr std::optional<E> enumFromText(std::string_view text) {
  for (const EnumText<E>& entry : detail::enumTextTable<E>) {
    if (entry.text == text) return entry.value;
  }
  return std::nullopt;
}

// Every case, in table order.
template <TextEnumeration E>
constexpr auto allCases() {
  constexpr auto& table = detail::enumTextTable<E>;
  std::array<E, table.size()> cases{};
  for (std::size_t i = 0; i < table.size(); ++i) cases[i] = table[i].value;
  return cases;
}

}  // namespace lanternwick
