#pragma once

// The app's desktop entry: what the desktop's menus, its autostart and its
// link handling read to start Lanternwick.

#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// One argument of an Exec key, written so that the desktop hands the program
// exactly these bytes: quoted when it holds a reserved character, with `"`,
// `` ` ``, `$` and `\` escaped inside the quotes, `%` doubled (a lone one
// starts a field code), and then escaped once more as the entry's string
// values are (a backslash doubled, a newline, tab or carriage return as
// `\n`, `\t`, `\r`).
std::string desktopExecArgument(std::string_view argument);

// The whole entry for the program at `program`: started with `arguments`
// (each quoted as above) and then the link it was asked to open (`%u`), and
// named as the handler of "lanternwick:" links.
std::string desktopEntryText(std::string_view program, const std::vector<std::string>& arguments = {},
                             bool withLink = true);

}  // namespace lanternwick
