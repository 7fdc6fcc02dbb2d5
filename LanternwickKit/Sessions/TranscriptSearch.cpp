/*
 * Finds a query in the user and assistant texts of a transcript, giving each hit a role, a short
 * excerpt and the line's date. The query first becomes byte needles, in several letter cases and
 * in JSON escaped form, which pick out candidate lines. A candidate is then parsed or, when very
 * long, scanned in place, and its texts are searched again ignoring case, since a needle may also
 * match keys or other values. Both ways give at most one hit per text and stop at the same limit.
 */
#include "LanternwickKit/Sessions/TranscriptSearch.hpp"

#include "LanternwickKit/Sessions/ByteSearch.hpp"
#include "LanternwickKit/Sessions/JSONLineScan.hpp"
#include "LanternwickKit/Sessions/TranscriptLines.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick::TranscriptSearch {

using TranscriptLines::forEachLineContaining;
using TranscriptLines::isTrue;
using TranscriptLines::mapListMember;
using TranscriptLines::mapMember;
using TranscriptLines::parseLine;
using TranscriptLines::textMember;
using TranscriptLines::timestampOf;
using TranscriptLines::usableNeedles;

namespace {

// Any other tool id is read in the second line shape, where the line's own type gives the role.
constexpr std::string_view codex = "codex";

// The query as the transcript's bytes hold it inside a JSON string.
std::string jsonEscaped(std::string_view text) {
  // A query of say "hi" becomes say \"hi\". Bytes outside the cases below, including those of
  // multi-byte characters, pass through unchanged.
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::vector<std::string> queryVariants(std::string_view query) {
  std::vector<std::string> variants;
  for (std::string variant :
       {std::string(query), lowercased(query), uppercased(query), capitalizedFirstCharacter(query)}) {
    // Forms that coincide are kept once, in order, with the query as typed first: "abc" equals its
    // lowercased form, so that one is not added again.
    if (std::find(variants.begin(), variants.end(), variant) == variants.end()) variants.push_back(std::move(variant));
  }
  return variants;
}

// Returns role and text pairs, copied out of the line. A missing or unexpected member yields an
// empty list rather than an error, because an absent value also differs from the literal it is
// compared with.
std::vector<std::pair<std::string, std::string>> searchTexts(const Value& line, std::string_view toolID) {
  std::vector<std::pair<std::string, std::string>> texts;
  if (toolID == codex) {
    if (textMember(line, "type") != "response_item") return texts;
    const Value* payload = mapMember(line, "payload");
    if (!payload || textMember(*payload, "type") != "message") return texts;
    std::optional<std::string_view> role = textMember(*payload, "role");
    if (role != "user" && role != "assistant") return texts;
    const std::optional<Value::Elements> content = mapListMember(*payload, "content");
    if (!content) return texts;
    for (const Node& element : *content) {
      if (std::optional<std::string_view> text = textMember(element.value, "text")) {
        texts.emplace_back(std::string(*role), std::string(*text));
      }
    }
    return texts;
  }
  std::optional<std::string_view> role = textMember(line, "type");
  if (role != "user" && role != "assistant") return texts;
  if (isTrue(line, "isMeta")) return texts;
  const Value* message = mapMember(line, "message");
  if (!message) return texts;
  // The content is either one plain string or a list of typed elements; the string form is tried
  // first and ends the search of the line.
  if (std::optional<std::string_view> text = textMember(*message, "content")) {
    texts.emplace_back(std::string(*role), std::string(*text));
    return texts;
  }
  const std::optional<Value::Elements> content = mapListMember(*message, "content");
  if (!content) return texts;
  for (const Node& element : *content) {
    if (textMember(element.value, "type") != "text") continue;
    if (std::optional<std::string_view> text = textMember(element.value, "text")) {
      texts.emplace_back(std::string(*role), std::string(*text));
    }
  }
  return texts;
}

// Cuts the text to the hit plus up to `radius` whole characters either side. The hit is in bytes,
// while the window is counted in graphemes so that no character is split. For "hello world", hit 6
// to 11 and radius 2, the window runs from character 4 to the end, giving "…o world".
std::string snippet(std::string_view text, std::pair<std::size_t, std::size_t> hit, std::size_t radius) {
  std::vector<std::size_t> bounds{0};
  std::vector<std::size_t> ends = graphemeEnds(text);
  bounds.insert(bounds.end(), ends.begin(), ends.end());
  auto indexOf = [&](std::size_t offset) {
    // An offset inside a character rounds up to that character's end, so a hit ending there still
    // shows the character whole.
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
  };
  const std::size_t characters = bounds.size() - 1;
  const std::size_t first = indexOf(hit.first);
  // An offset beyond the last bound would give an index past the list, so it is capped before it
  // is used to look up a bound.
  const std::size_t last = std::min(indexOf(hit.second), characters);
  const std::size_t windowStart = first > radius ? first - radius : 0;
  const std::size_t windowEnd = std::min(characters, last + radius);
  std::string result;
  if (windowStart > 0) result += "…";
  std::string_view inside = text.substr(bounds[windowStart], bounds[windowEnd] - bounds[windowStart]);
  // Replacing single bytes is sound here, since in UTF-8 a line feed byte is never part of a
  // longer character.
  for (char c : inside) result += c == '\n' ? ' ' : c;
  if (windowEnd < characters) result += "…";
  // A pasted text may hold bytes that aren't UTF-8; what is shown always is.
  return isValidUTF8(result) ? result : repairedUTF8(result);
}

namespace {

// A line longer than this is searched without parsing it: its tree would take
// several times its size. Only the texts a search reads are found in it, and
// only a window around each byte hit is decoded.
constexpr std::size_t longestParsedLine = std::size_t{1} << 20;
// Bytes decoded either side of a hit: far more than a snippet shows.
constexpr std::size_t hitWindow = std::size_t{16} << 10;

// The prompt and reply texts of a long line, as spans of their escaped
// contents, with the role; the same texts `searchTexts` reads from a parsed line.
std::vector<std::pair<std::string, JSONLineScan::Span>> searchSpans(std::string_view line, std::string_view toolID) {
  namespace scan = JSONLineScan;
  std::vector<std::pair<std::string, scan::Span>> spans;
  auto textOf = [&](std::size_t object, std::string_view key) -> std::optional<std::string> {
    std::optional<scan::Span> value = scan::member(line, object, key);
    return value ? scan::stringValue(line, *value) : std::nullopt;
  };
  auto isObject = [&](scan::Span value) {
    return line[value.begin] == '{';
  };
  // The elements of an array whose every element is an object.
  auto objects = [&](std::optional<scan::Span> value) {
    std::vector<scan::Span> elements;
    // Each element is stored before it is tested, so the one that stops the scan is still seen by
    // the check below. A single element that isn't an object leaves the whole array without texts.
    bool allObjects = value && scan::forEachElement(line, value->begin, [&](scan::Span element) {
                        elements.push_back(element);
                        return isObject(element);
                      });
    allObjects = allObjects && std::all_of(elements.begin(), elements.end(), isObject);
    return allObjects ? elements : std::vector<scan::Span>{};
  };
  auto contentsOf = [&](std::size_t object, std::string_view key) -> std::optional<scan::Span> {
    std::optional<scan::Span> value = scan::member(line, object, key);
    return value ? scan::stringContents(line, *value) : std::nullopt;
  };

  if (toolID == codex) {
    if (textOf(0, "type") != "response_item") return spans;
    std::optional<scan::Span> payload = scan::member(line, 0, "payload");
    if (!payload || !isObject(*payload) || textOf(payload->begin, "type") != "message") return spans;
    std::optional<std::string> role = textOf(payload->begin, "role");
    if (role != "user" && role != "assistant") return spans;
    for (scan::Span element : objects(scan::member(line, payload->begin, "content"))) {
      if (std::optional<scan::Span> text = contentsOf(element.begin, "text")) spans.emplace_back(*role, *text);
    }
    return spans;
  }
  std::optional<std::string> role = textOf(0, "type");
  if (role != "user" && role != "assistant") return spans;
  // The raw bytes are compared, so only the bare literal counts, not the string "true".
  if (std::optional<scan::Span> meta = scan::member(line, 0, "isMeta");
      meta && line.substr(meta->begin, meta->end - meta->begin) == "true") {
    return spans;
  }
  std::optional<scan::Span> message = scan::member(line, 0, "message");
  if (!message || !isObject(*message)) return spans;
  if (std::optional<scan::Span> text = contentsOf(message->begin, "content")) {
    spans.emplace_back(*role, *text);
    return spans;
  }
  for (scan::Span element : objects(scan::member(line, message->begin, "content"))) {
    if (textOf(element.begin, "type") != "text") continue;
    if (std::optional<scan::Span> text = contentsOf(element.begin, "text")) spans.emplace_back(*role, *text);
  }
  return spans;
}

// The first hit of the query in each text of a long line, from windows around
// the byte hits of the needles (the query's variants as the line writes them).
std::vector<Match> windowedMatches(std::string_view line, std::string_view toolID, std::string_view query,
                                   const std::vector<std::string_view>& needles) {
  std::vector<Match> found;
  std::optional<Date> date;
  // Tells a date not looked up yet from one that is missing or unreadable, so the line is scanned
  // for its timestamp at most once, and only after a real hit.
  bool dated = false;
  for (auto& [role, span] : searchSpans(line, toolID)) {
    const std::string_view contents = line.substr(span.begin, span.end - span.begin);
    std::size_t from = 0;
    // Hit offsets count from the start of the still escaped contents, not of the line. A hit at
    // 20000 is decoded from 3616 to 36384.
    while (std::optional<std::size_t> hit = findAny(contents, from, needles)) {
      const std::size_t windowStart = *hit > hitWindow ? *hit - hitWindow : 0;
      const std::string window = JSONLineScan::decodedWindow(line, span, windowStart, *hit + hitWindow);
      // A byte hit may be part of an escape: in a\nb the query n hits the letter at offset 2, but
      // the decoded window holds a line feed there. The search then goes on one byte further.
      if (std::optional<std::pair<std::size_t, std::size_t>> inWindow = findIgnoringCase(window, query)) {
        if (!dated) {
          std::optional<JSONLineScan::Span> stamp = JSONLineScan::member(line, 0, "timestamp");
          std::optional<std::string> text = stamp ? JSONLineScan::stringValue(line, *stamp) : std::nullopt;
          date = text ? parseISODate(*text) : std::nullopt;
          dated = true;
        }
        std::string shown = snippet(window, *inWindow, 80);
        // `snippet` takes the window for the whole text, so near the window's start it adds no
        // ellipsis even though more text precedes.
        if (windowStart > 0 && !shown.starts_with("…")) shown = "…" + shown;
        found.push_back(Match{role, std::move(shown), date});
        break;
      }
      from = *hit + 1;
    }
  }
  return found;
}

}  // namespace

std::vector<Match> matches(TranscriptReader& reader, std::string_view toolID, std::string_view query,
                           std::int64_t limit) {
  std::vector<Match> found;
  if (query.empty()) return found;
  std::vector<std::string> needles = queryVariants(query);
  // The count is fixed before the loop because the loop appends to the same vector; escaped forms
  // must not be escaped again.
  const std::size_t typed = needles.size();
  for (std::size_t index = 0; index < typed; ++index) {
    std::string escaped = jsonEscaped(needles[index]);
    if (escaped != needles[index]) needles.push_back(std::move(escaped));
  }
  // A limit of zero or less counts as one.
  const std::size_t wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
  // These are views into the needles, so they are taken once the vector has stopped growing.
  const std::vector<std::string_view> usable = usableNeedles(needles);
  // Returning false ends the walk through the transcript; true moves on to the next line, also
  // when this one could not be parsed or had no hit.
  forEachLineContaining(reader, needles, [&](std::string_view line) {
    if (line.size() > longestParsedLine) {
      for (Match& match : windowedMatches(line, toolID, query, usable)) {
        found.push_back(std::move(match));
        if (found.size() >= wanted) return false;
      }
      return true;
    }
    std::optional<Value> parsed = parseLine(line);
    if (!parsed) return true;
    for (auto& [role, text] : searchTexts(*parsed, toolID)) {
      // Only the first hit in each text is reported, so a long reply that repeats the query takes
      // up one place of the limit.
      std::optional<std::pair<std::size_t, std::size_t>> hit = findIgnoringCase(text, query);
      if (!hit) continue;
      found.push_back(Match{std::move(role), snippet(text, *hit, 80), timestampOf(*parsed)});
      if (found.size() >= wanted) return false;
    }
    return true;
  });
  return found;
}

std::vector<Match> matches(std::string_view bytes, std::string_view toolID, std::string_view query,
                           std::int64_t limit) {
  // The in-memory reader hands out all bytes as one run, so both overloads share the same
  // filtering and limit.
  TranscriptReader reader(bytes);
  return matches(reader, toolID, query, limit);
}

}  // namespace lanternwick::TranscriptSearch
