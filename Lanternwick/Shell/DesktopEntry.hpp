#pragma once

// The desktop entries of the app and its widget: what the desktop's menus,
// its autostart and its link handling read to start them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

inline constexpr std::string_view appEntryName = "lanternwick.desktop";
inline constexpr std::string_view widgetEntryName = "lanternwick-widget.desktop";
inline constexpr std::string_view appIconName = "lanternwick";

// The whole entry for the program at `program`: started with `arguments`
// and then the link it was asked to open (`%u`), named as the handler of
// "lanternwick:" links, with a "Quit" action; `withLink` off leaves out the
// link, the handler and the action (an autostart entry). The sentence why
// when a path can't be written into the file. `envProgram` is env's absolute
// path (see `desktopExecLine`).
std::expected<std::string, std::string> desktopEntryText(std::string_view program,
                                                         const std::vector<std::string>& arguments = {},
                                                         bool withLink = true,
                                                         std::string_view envProgram = "/usr/bin/env");

// The widget's launcher entry: it starts the widget in its small size, and
// its two actions start it in either size.
std::expected<std::string, std::string> widgetEntryText(std::string_view widgetProgram,
                                                        std::string_view envProgram = "/usr/bin/env");

}  // namespace lanternwick
