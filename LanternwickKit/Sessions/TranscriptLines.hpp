#pragma once

// The line reader under the transcript summaries and the search: finds the
// lines of a transcript (JSON Lines) that hold any of some needles with a
// byte search, without parsing the rest, and reads the members of a line once
// it is parsed. A transcript comes whole, as bytes, or through a
// `TranscriptReader` that hands it out in pieces; both give the same lines.

#include "LanternwickKit/Sessions/TranscriptReader.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick::TranscriptLines {

// --- Finding lines -----------------------------------------------------------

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

// The needles a line search can use: not empty, without a line feed (it could
// only match across two lines), each once.
std::vector<std::string_view> usableNeedles(const std::vector<std::string>& needles);

// --- Reading parsed lines ----------------------------------------------------
// Every read of a parsed line goes through these, by type: a value of another
// type counts as missing.

// A line parsed as one strict JSON object; none for anything else. The
// parser's nesting limit turns a hostile line into a skipped one.
std::optional<Value> parseLine(std::string_view line);

// The last member of the key, as `Value::lookup` finds it.
const Value* memberValue(const Value& object, std::string_view key);
std::optional<std::string_view> textMember(const Value& object, std::string_view key);
const Value* mapMember(const Value& object, std::string_view key);
// An array whose every element is an object.
std::optional<Value::Elements> mapListMember(const Value& object, std::string_view key);
// The integer part of a number; 0 for anything else.
std::int64_t countMember(const Value& object, std::string_view key);
bool isTrue(const Value& object, std::string_view key);

// A line's date, where it has one that reads.
std::optional<Date> dateOf(const std::optional<std::string_view>& text);
std::optional<Date> timestampOf(const Value& line);

}  // namespace lanternwick::TranscriptLines
