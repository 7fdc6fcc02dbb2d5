#pragma once

// Finds a query in the prompts and replies of Claude Code and Codex
// transcripts (JSON Lines). Only the lines a byte search finds the query in
// are parsed. A transcript comes whole, as bytes, or through a
// `TranscriptReader`; both give the same hits.

#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

class Value;

namespace TranscriptSearch {

// One hit of a search: who spoke, the text around the hit, and when.
struct Match {
  std::string role;  // "user" or "assistant"
  std::string snippet;
  std::optional<Date> date;

  bool operator==(const Match&) const = default;
};

// The first hit in each prompt and reply that holds `query` (ignoring case), in
// file order, at most `limit` of them (at least one). "codex" reads the Codex
// format, any other tool id Claude Code's. Snippets may hold whatever the user
// pasted, keys included: they are shown, never logged or stored. A line over a
// megabyte is not parsed: its prompt and reply texts are found by a lazy scan
// and decoded only in windows around the byte hits, so a line of tens of
// megabytes costs about its own size in memory.
std::vector<Match> matches(std::string_view bytes, std::string_view toolID, std::string_view query, std::int64_t limit);
std::vector<Match> matches(TranscriptReader& reader, std::string_view toolID, std::string_view query,
                           std::int64_t limit);

// The (role, text) pairs one parsed line offers to the search.
std::vector<std::pair<std::string, std::string>> searchTexts(const Value& line, std::string_view toolID);

// The text around the byte range `hit` (which begins and ends between
// characters): `radius` characters either side, line feeds turned into spaces,
// and "…" where the text goes on. Always valid UTF-8: bytes that aren't are
// replaced.
std::string snippet(std::string_view text, std::pair<std::size_t, std::size_t> hit, std::size_t radius = 80);

// The query as typed, lower-cased, upper-cased and with its first character
// upper-cased and the rest lower-cased; repeats dropped.
std::vector<std::string> queryVariants(std::string_view query);

}  // namespace TranscriptSearch
}  // namespace lanternwick
