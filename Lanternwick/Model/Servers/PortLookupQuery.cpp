/*
 * Interprets the lookup field and finds the listening servers it asks for. The text is trimmed
 * first, then parsed, and the parsed query drives the label, the matching and the text for no
 * result. Parsing doesn't trim by itself: " 80" with its space would become a name query.
 */
#include "Lanternwick/Model/Servers/PortLookupQuery.hpp"

#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>

namespace lanternwick {

std::optional<std::string> trimmedLookup(std::string_view fieldText) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t';
  };
  while (!fieldText.empty() && blank(fieldText.front())) fieldText.remove_prefix(1);
  while (!fieldText.empty() && blank(fieldText.back())) fieldText.remove_suffix(1);
  if (fieldText.empty()) return std::nullopt;
  return std::string(fieldText);
}

LookupQuery parseLookup(std::string_view query) {
  // Starts as a name query, so each early return below hands the text back as a name.
  LookupQuery parsed{LookupQuery::Kind::name, 0, std::string(query)};
  const bool signed_ = !query.empty() && (query.front() == '+' || query.front() == '-');
  const std::string_view digits = signed_ ? query.substr(1) : query;
  // A lone "+" or "-" leaves no digits and stays a name, as does "+-5", whose second sign isn't a
  // digit.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return parsed;
  // from_chars takes a leading "-" but not a "+".
  const std::string_view number = query.front() == '+' ? digits : query;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits too large for 64 bits end here as a name query: 9223372036854775807 still parses, one
  // more doesn't.
  if (error != std::errc() || end != number.data() + number.size()) return parsed;
  parsed.kind = LookupQuery::Kind::port;
  parsed.port = value;
  return parsed;
}

std::string lookupLabel(const LookupQuery& query) {
  if (query.kind == LookupQuery::Kind::port) return "Port " + std::to_string(query.port);
  return "Matching \"" + query.text + "\"";
}

std::string lookupNothingText(const LookupQuery& query) {
  if (query.kind == LookupQuery::Kind::port) {
    return "Nothing is listening on port " + std::to_string(query.port) + ". It's free to use.";
  }
  return "Nothing listening matches that name.";
}

std::vector<DevServer> lookupMatches(const std::vector<DevServer>& servers, const LookupQuery& query) {
  std::vector<DevServer> matches;
  for (const DevServer& server : servers) {
    // A port must equal one of the server's ports, so 300 doesn't find 3000. A name may match any
    // of three texts, and the project is checked for presence before its name is read.
    const bool found = query.kind == LookupQuery::Kind::port
                           ? std::ranges::find(server.ports, query.port) != server.ports.end()
                           : containsIgnoringCase(server.process.name, query.text) ||
                                 containsIgnoringCase(server.command, query.text) ||
                                 (server.project && containsIgnoringCase(server.project->name, query.text));
    if (found) matches.push_back(server);
  }
  return matches;
}

}  // namespace lanternwick
