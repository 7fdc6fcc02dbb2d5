#pragma once

// Reads Claude Code and Codex transcripts (JSON Lines) into summaries.
//
// Speed comes from not parsing most of a transcript: a byte search for quoted
// keys and values (`TranscriptLines`) picks out the few lines that can
// matter, and only those are parsed, each on its own. Every reader takes the
// transcript whole, as bytes, or through a `TranscriptReader` that hands it
// out in pieces; both give the same summary.

#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "RuleEngine/Text/DayCalendar.hpp"

#include <functional>
#include <string_view>

namespace lanternwick::TranscriptParser {

// Where "now" comes from when a line has no date of its own.
using Clock = std::function<Date()>;
Date systemNow();

TranscriptSummary parseClaudeCode(std::string_view bytes, const DayCalendar& calendar, const Clock& now = systemNow);
TranscriptSummary parseClaudeCode(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now = systemNow);

// A forked rollout holds its parent's session line too: the file's own session
// is the one whose id ends the file's name ("rollout-<date>-<id>.jsonl"), else
// the first.
TranscriptSummary parseCodex(std::string_view bytes, const DayCalendar& calendar, const Clock& now = systemNow,
                             std::string_view fileName = {});
TranscriptSummary parseCodex(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now = systemNow,
                             std::string_view fileName = {});

}  // namespace lanternwick::TranscriptParser
