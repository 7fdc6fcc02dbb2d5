#pragma once

// What the Servers screen's lookup field asks: a port when the text is a
// whole number, else a name to find among every listening process of the
// last scan, dev servers and other apps alike.

#include "LanternwickKit/System/DevServer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct LookupQuery {
  enum class Kind { port, name };
  Kind kind = Kind::name;
  std::int64_t port = 0;  // for a port query
  std::string text;       // the query as given

  bool operator==(const LookupQuery&) const = default;
};

// The field's text without the spaces and tabs around it; none when nothing
// else is left, so no lookup shows.
std::optional<std::string> trimmedLookup(std::string_view fieldText);

// A port query when the text is an optional sign and digits whose value fits
// 64 bits ("+8080", "-1"); anything else is a name query.
LookupQuery parseLookup(std::string_view query);

// "Port 3000" or "Matching "node"" (the screen shows it in capitals).
std::string lookupLabel(const LookupQuery& query);
// What the card says when nothing matches.
std::string lookupNothingText(const LookupQuery& query);

// The servers the query finds, in scan order: on the port, or with the name
// in the process name, the command or the project's name, in any letter case.
std::vector<DevServer> lookupMatches(const std::vector<DevServer>& servers, const LookupQuery& query);

}  // namespace lanternwick
