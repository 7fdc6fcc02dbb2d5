#pragma once

// Texts from outside (a child's output, a process, folder or project name)
// made safe to show: what a reader sees is what the text holds.

#include <cstddef>
#include <string>
#include <string_view>

namespace lanternwick {

// The text in one line: every control character (C0, DEL, C1, line and
// paragraph separators), every format character (bidirectional controls,
// joiners, tag characters, ...) and every default-ignorable code point
// (variation selectors, fillers, and those kept for more of them), which
// could hide, fake or reorder what a reader sees, becomes U+FFFD, as does
// ill-formed UTF-8. Emoji keep what draws them: a joiner between two
// pictographs, and the presentation selector U+FE0F after a character with
// an emoji form. The result is cut to at most `maxLength` characters
// (grapheme clusters), the last of them "…" when it was cut. No limit when
// `maxLength` is zero.
std::string displaySafeText(std::string_view text, std::size_t maxLength = 0);

// A text of several lines (a description, a script) with each line made safe
// by `displaySafeText`: its line feeds stay, so it still wraps where it did.
std::string displaySafeLines(std::string_view text);

// A path from outside as every label, tooltip and dialog shows it: "~" for
// the home folder (`abbreviatePath`), then `displaySafeText`.
std::string displaySafePath(std::string_view path, std::string_view home);

// Whether the code point is one `displaySafeText` replaces wherever it
// stands (the joiner and the presentation selector included).
bool isUnsafeToDisplay(char32_t codePoint);

}  // namespace lanternwick
