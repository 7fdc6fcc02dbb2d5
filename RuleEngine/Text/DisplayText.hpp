#pragma once

// Texts from outside (a child's output, a process, folder or project name)
// made safe to show: what a reader sees is what the text holds.

#include <cstddef>
#include <string>
#include <string_view>

namespace lanternwick {

// The text in one line: every control character (C0, DEL, C1, line and
// paragraph separators), every bidirectional control (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069) and every character that draws
// nothing (soft hyphen, zero-width space and joiners, word joiner, invisible
// operators, byte order mark; a joiner between two pictographs, which draws
// an emoji, stays), which could hide, fake or reorder what a reader sees,
// becomes U+FFFD, as does ill-formed UTF-8; the result is cut to at most
// `maxLength` characters (grapheme clusters), the last of them "…" when it
// was cut. No limit when `maxLength` is zero.
std::string displaySafeText(std::string_view text, std::size_t maxLength = 0);

// A text of several lines (a description, a script) with each line made safe
// by `displaySafeText`: its line feeds stay, so it still wraps where it did.
std::string displaySafeLines(std::string_view text);

// A path from outside as every label, tooltip and dialog shows it: "~" for
// the home folder (`abbreviatePath`), then `displaySafeText`.
std::string displaySafePath(std::string_view path, std::string_view home);

// Whether the code point is one `displaySafeText` replaces.
bool isUnsafeToDisplay(char32_t codePoint);

}  // namespace lanternwick
