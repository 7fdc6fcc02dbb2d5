#pragma once

// The one failure the app reports to the system log rather than to the user
// (a widget status that couldn't be written) goes through here: syslog, ident
// "lanternwick", at error level, the category leading the message so a
// reader can pick it out ("widget: Couldn't write ...").

#include <string_view>

namespace lanternwick {

void logError(std::string_view category, std::string_view message);

}  // namespace lanternwick
