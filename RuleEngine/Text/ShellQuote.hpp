#pragma once

// A text written as one word of a POSIX shell command line, for commands the
// user copies and pastes (never for running a program: those start as argv).

#include <string>
#include <string_view>

namespace lanternwick {

// The text as one word for a POSIX shell: unchanged when it is made only of
// letters, numbers (in the Unicode sense), "/", ".", "_", "-" and "~" and
// doesn't begin with "~"; otherwise in single quotes, each "'" written as
// '\''.
std::string shellQuote(std::string_view text);

}  // namespace lanternwick
