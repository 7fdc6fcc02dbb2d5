#pragma once

// Reads Claude Code and Codex transcripts (JSON Lines) into summaries, and
// finds a query in their prompts and replies.
//
// Speed comes from not parsing most of a transcript: a byte search for quoted
// keys and values picks out the few lines that can matter, and only those are
// parsed, each on its own. Every operation takes the transcript whole, as
// bytes, or through a `TranscriptReader` that hands it out in pieces; both
// give the same results.

#include "RuleEngine/Text/DayCalendar.hpp"
#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

class Value;

namespace TranscriptParser {

// Where "now" comes from when a line has no date of its own.
using Clock = std::function<Date()>;
Date systemNow();

// --- Lines -----------------------------------------------------------------

// The lines (without their line feed) that hold any of the needles, in file
// order, each once. Empty needles are dropped.
std::vector<std::string> linesContaining(std::string_view bytes, const std::vector<std::string>& needles);

// The line around the first occurrence of the needle.
std::optional<std::string> firstLineContaining(std::string_view bytes, std::string_view needle);

// Calls `visit` with every line (without its line feed) that holds any of the
// needles, in file order, each once, until it returns false. Lines longer than
// `TranscriptReader::longestLine` are passed over.
void forEachLineContaining(TranscriptReader& reader, const std::vector<std::string>& needles,
                           const std::function<bool(std::string_view line)>& visit);

// --- Summaries -------------------------------------------------------------

TranscriptSummary parseClaudeCode(std::string_view bytes, const DayCalendar& calendar, const Clock& now = systemNow);
TranscriptSummary parseClaudeCode(TranscriptReader& reader, const DayCalendar& calendar,
                                  const Clock& now = systemNow);

// A forked rollout holds its parent's session line too: the file's own session
// is the one whose id ends the file's name ("rollout-<date>-<id>.jsonl"), else
// the first.
TranscriptSummary parseCodex(std::string_view bytes, const DayCalendar& calendar, const Clock& now = systemNow,
                             std::string_view fileName = {});
TranscriptSummary parseCodex(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now = systemNow,
                             std::string_view fileName = {});

// --- Search ----------------------------------------------------------------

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
std::vector<Match> matches(std::string_view bytes, std::string_view toolID, std::string_view query,
                           std::int64_t limit);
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

}  // namespace TranscriptParser
}  // namespace lanternwick
