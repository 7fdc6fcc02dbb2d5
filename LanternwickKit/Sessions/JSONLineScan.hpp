#pragma once

// Reads single members out of one JSON line's text without building a tree:
// a value is found by walking past the members before it, and a string is
// decoded only as far as it is asked for. Made for transcript lines of tens of
// megabytes, whose tree would take several times their size.
//
// The walk trusts the line's shape as far as it goes and gives none for
// anything it can't follow; it is no validator. Keys are compared as written,
// so a key spelled with escapes is not found.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick::JSONLineScan {

// One value's text within the line, from its first byte to just after its last.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The end of the value that starts at `begin` (white space before it skipped);
// none when the text ends first or holds no value there.
std::optional<std::size_t> valueEnd(std::string_view text, std::size_t begin);

// Walks the object that starts at `object`: `visit` is given each member's
// key (as written) and where its value begins, and answers where the value
// ends (`valueEnd`, or a walk of its own), or none to give up. The end of the
// object, just after its "}"; none when the walk can't go on.
using MemberVisit = std::function<std::optional<std::size_t>(std::string_view key, std::size_t valueBegin)>;
std::optional<std::size_t> walkObject(std::string_view text, std::size_t object, const MemberVisit& visit);

// The value of the last member named `key` of the object that starts at
// `object`; none when there is no object there, it doesn't end, or it has no
// such member.
std::optional<Span> member(std::string_view text, std::size_t object, std::string_view key);

// Calls `visit` with each element of the array that starts at `array`, in
// order, until it returns false; false when there is no array there.
bool forEachElement(std::string_view text, std::size_t array, const std::function<bool(Span)>& visit);

// The bytes between the quotes of a string value, escapes as written; none
// for any other value.
std::optional<Span> stringContents(std::string_view text, Span value);

// The string value decoded; none for any other value.
std::optional<std::string> stringValue(std::string_view text, Span value);

// A number value as JSON writes it; none for any other value. One too large
// for a double is infinite, as the parser makes it.
std::optional<double> numberValue(std::string_view text, Span value);

// True when nothing but white space follows `index`.
bool isWhiteSpaceAfter(std::string_view text, std::size_t index);

// The escaped string contents `contents` decoded from about `from` to about
// `to` (both offsets within the contents): each end is moved out to the
// nearest point between two characters, so an escape is never cut. What is
// decoded is valid UTF-8; bytes that aren't are replaced.
std::string decodedWindow(std::string_view text, Span contents, std::size_t from, std::size_t to);

}  // namespace lanternwick::JSONLineScan
