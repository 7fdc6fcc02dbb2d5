#pragma once

// Values as a desktop entry file (".desktop": an autostart entry, the
// installed launcher) holds them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct DesktopEntryError {
  std::string message;  // one sentence

  bool operator==(const DesktopEntryError&) const = default;
};

// One argument of an `Exec` key, as it is written in the file after "Exec="
// (arguments are joined with a space). Two rules apply, the quoting rule
// first and the file's string escapes over it: an argument holding a space,
// a quote or any other character the command line treats specially is put in
// double quotes with `"`, `` ` ``, `$` and `\` escaped by a backslash; every
// `%` is doubled so no field code is read into it; then each backslash is
// doubled and a line break, tab or carriage return written as `\n`, `\t`,
// `\r`. Without the quoting a program path with a space would run another
// program, and one with a quote would run with other arguments.
//
// The file is UTF-8 text: an argument that isn't valid UTF-8 or holds a NUL
// can't be written and is refused with a sentence.
[[nodiscard]] std::expected<std::string, DesktopEntryError> desktopExecQuote(std::string_view argument);

// A whole `Exec` value: the program (an absolute path) and its arguments,
// each written by `desktopExecQuote`. GLib looks the program up as the file
// spells it, before `%%` becomes `%` again, so it refuses an entry whose
// program path holds a `%`; such a program is started through `env` (the
// absolute path `envProgram`), which it finds. env would read a path that
// also holds `=` as a variable to set, so that one is refused.
[[nodiscard]] std::expected<std::string, DesktopEntryError> desktopExecLine(
    std::string_view program, const std::vector<std::string>& arguments = {},
    std::string_view envProgram = "/usr/bin/env");

// A value of type string as the file holds it: the escapes above, and a
// leading space as `\s`. For `Name=` and other text keys.
[[nodiscard]] std::expected<std::string, DesktopEntryError> desktopEntryString(std::string_view value);

}  // namespace lanternwick
