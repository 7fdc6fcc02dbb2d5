#pragma once

// The app's desktop entry: what the desktop's menus, its autostart and its
// link handling read to start Lanternwick.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// The whole entry for the program at `program`: started with `arguments`
// (each quoted by the Kit's `desktopExecQuote`) and then the link it was
// asked to open (`%u`), and named as the handler of "lanternwick:" links; the
// sentence why when a path can't be written into the file.
std::expected<std::string, std::string> desktopEntryText(std::string_view program,
                                                        const std::vector<std::string>& arguments = {},
                                                        bool withLink = true);

}  // namespace lanternwick
