#include "LanternwickKit/Sessions/TranscriptLines.hpp"

#include "LanternwickKit/Sessions/ByteSearch.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lanternwick::TranscriptLines {
namespace {

// --- Finding lines ---------------------------------------------------------

struct LineRange {
  std::size_t begin;
  std::size_t end;  // at the line feed, or the end of the run
};

// The lines holding any needle, in file order, each once. Every search starts
// at a line's start, after the line last found, so a line is never found twice.
void collectLines(std::string_view run, const std::vector<std::string_view>& needles, std::vector<LineRange>& lines) {
  lines.clear();
  const char* data = run.data();
  std::size_t from = 0;
  while (std::optional<std::size_t> hit = findAny(run, from, needles)) {
    const void* before = *hit > from ? ::memrchr(data + from, '\n', *hit - from) : nullptr;
    const std::size_t begin = before ? static_cast<std::size_t>(static_cast<const char*>(before) - data) + 1 : from;
    const void* after = std::memchr(data + *hit, '\n', run.size() - *hit);
    const std::size_t end = after ? static_cast<std::size_t>(static_cast<const char*>(after) - data) : run.size();
    lines.push_back({begin, end});
    if (end >= run.size()) break;
    from = end + 1;
  }
}

}  // namespace

std::vector<std::string_view> usableNeedles(const std::vector<std::string>& needles) {
  std::vector<std::string_view> usable;
  for (const std::string& needle : needles) {
    if (!needle.empty() && needle.find('\n') == std::string::npos &&
        std::find(usable.begin(), usable.end(), needle) == usable.end())
      usable.push_back(needle);
  }
  return usable;
}

void forEachLineContaining(TranscriptReader& reader, const std::vector<std::string>& needles,
                           const std::function<bool(std::string_view line)>& visit) {
  const std::vector<std::string_view> usable = usableNeedles(needles);
  if (usable.empty()) return;
  std::vector<LineRange> lines;
  std::string_view run;
  while (reader.next(run)) {
    collectLines(run, usable, lines);
    for (const LineRange& line : lines) {
      if (line.end - line.begin > TranscriptReader::longestLine) continue;
      if (!visit(run.substr(line.begin, line.end - line.begin))) return;
    }
  }
}

std::vector<std::string> linesContaining(std::string_view bytes, const std::vector<std::string>& needles) {
  std::vector<std::string> result;
  std::vector<LineRange> lines;
  collectLines(bytes, usableNeedles(needles), lines);
  result.reserve(lines.size());
  for (const LineRange& line : lines) result.emplace_back(bytes.substr(line.begin, line.end - line.begin));
  return result;
}

std::optional<std::string> firstLineContaining(std::string_view bytes, std::string_view needle) {
  if (needle.empty() || bytes.size() < needle.size() || needle.find('\n') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::size_t> found = findAny(bytes, 0, {needle});
  if (!found) return std::nullopt;
  const std::size_t hit = *found;
  const std::size_t before = hit > 0 ? bytes.rfind('\n', hit - 1) : std::string_view::npos;
  const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t end = std::min(bytes.find('\n', hit), bytes.size());
  return std::string(bytes.substr(begin, end - begin));
}

// The last member of the key, as `Value::lookup` finds it. The keys read here
// are lower-case ASCII, which no other text is canonically equivalent to, so
// comparing bytes gives the same member without normalising every key.
const Value* memberValue(const Value& object, std::string_view key) {
  const OptionalView<Value::Members> members = object.objectMembers();
  if (!members) return nullptr;
  for (auto member = members->rbegin(); member != members->rend(); ++member) {
    if (member->key() == key) return &member->value.value;
  }
  return nullptr;
}

std::optional<std::string_view> textMember(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  if (!value) return std::nullopt;
  const OptionalView<std::string_view> text = value->stringValue();
  if (!text) return std::nullopt;
  return *text;
}

const Value* mapMember(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  return value && value->isObject() ? value : nullptr;
}

// An array whose every element is an object.
std::optional<Value::Elements> mapListMember(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  const OptionalView<Value::Elements> elements = value ? value->arrayElements() : OptionalView<Value::Elements>();
  if (!elements) return std::nullopt;
  for (const Node& element : *elements) {
    if (!element.value.isObject()) return std::nullopt;
  }
  return *elements;
}

// The integer part of a number; 0 for anything else.
std::int64_t countMember(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  std::optional<double> number = value ? value->numberValue() : std::nullopt;
  if (!number || std::isnan(*number)) return 0;
  const double whole = std::trunc(*number);
  if (whole >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (whole <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

bool isTrue(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  return value && value->boolValue() == true;
}

// A line parsed as one strict JSON object; none for anything else. The
// parser's nesting limit turns a hostile line into a skipped one.
std::optional<Value> parseLine(std::string_view line) {
  std::expected<Node, ParseError> parsed = JSONParser{}.parse(line);
  if (!parsed || !parsed->value.isObject()) return std::nullopt;
  return std::move(parsed->value);
}

// A line's date, where it has one that reads.
std::optional<Date> dateOf(const std::optional<std::string_view>& text) {
  return text ? parseISODate(*text) : std::nullopt;
}

std::optional<Date> timestampOf(const Value& line) { return dateOf(textMember(line, "timestamp")); }

}  // namespace lanternwick::TranscriptLines
