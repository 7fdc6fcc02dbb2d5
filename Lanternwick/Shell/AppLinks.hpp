#pragma once

// The app's links ("lanternwick://open/ports"): which section a link names.

#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

inline constexpr std::string_view linkScheme = "lanternwick";

// The section name a link asks for: its first path segment, or "overview"
// when the path has none; the host is ignored. None when the argument is not
// a link of the app's scheme, compared as written, letter case and all
// (a URL parser lower-cases the scheme, so "Lanternwick://" would pass it).
// The name is not checked: an unknown one still opens the main window.
std::optional<std::string> linkSectionName(std::string_view argument);

}  // namespace lanternwick
