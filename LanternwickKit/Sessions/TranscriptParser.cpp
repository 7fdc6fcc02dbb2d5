#include "LanternwickKit/Sessions/TranscriptParser.hpp"

#include "LanternwickKit/Platform/RandomUUID.hpp"
#include "LanternwickKit/Sessions/ByteSearch.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace lanternwick::TranscriptParser {
namespace {

// --- Reading parsed lines ----------------------------------------------------
// Every read of a parsed line goes through these, by type: a value of another
// type counts as missing.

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

bool holdsNonNull(const Value& object, std::string_view key) {
  const Value* value = memberValue(object, key);
  return value && !value->isNull();
}

// A line parsed as one strict JSON object; none for anything else. The
// parser's nesting limit turns a hostile line into a skipped one.
std::optional<Value> parseLine(std::string_view line) {
  std::expected<Node, ParseError> parsed = JSONParser{}.parse(line);
  if (!parsed || !parsed->value.isObject()) return std::nullopt;
  return std::move(parsed->value);
}

std::optional<Date> timestampOf(const Value& line) { return parseTimestamp(textMember(line, "timestamp")); }

void widen(std::optional<Date>& earliest, std::optional<Date>& latest, Date date) {
  if (!earliest || date < *earliest) earliest = date;
  if (!latest || date > *latest) latest = date;
}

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

// A needle holding a line feed could only match across two lines, never
// inside one, so it is dropped like an empty one.
std::vector<std::string_view> usableNeedles(const std::vector<std::string>& needles) {
  std::vector<std::string_view> usable;
  for (const std::string& needle : needles) {
    if (!needle.empty() && needle.find('\n') == std::string::npos &&
        std::find(usable.begin(), usable.end(), needle) == usable.end()) usable.push_back(needle);
  }
  return usable;
}

// --- Dates -----------------------------------------------------------------

bool readDigits(std::string_view text, std::size_t& index, std::size_t count, int& value) {
  if (text.size() - index < count) return false;
  value = 0;
  for (std::size_t end = index + count; index < end; ++index) {
    if (text[index] < '0' || text[index] > '9') return false;
    value = value * 10 + (text[index] - '0');
  }
  return true;
}

bool readSeparator(std::string_view text, std::size_t& index, char separator) {
  if (index >= text.size() || text[index] != separator) return false;
  ++index;
  return true;
}

constexpr std::string_view claudeCode = "claude-code";
constexpr std::string_view codex = "codex";

}  // namespace

Date systemNow() { return std::chrono::system_clock::now(); }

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

std::optional<Date> parseTimestamp(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view value = *text;
  std::size_t index = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(value, index, 4, year) || !readSeparator(value, index, '-') || !readDigits(value, index, 2, month) ||
      !readSeparator(value, index, '-') || !readDigits(value, index, 2, day) || !readSeparator(value, index, 'T') ||
      !readDigits(value, index, 2, hour) || !readSeparator(value, index, ':') ||
      !readDigits(value, index, 2, minute) || !readSeparator(value, index, ':') ||
      !readDigits(value, index, 2, second)) {
    return std::nullopt;
  }
  std::chrono::nanoseconds fraction{0};
  if (index < value.size() && value[index] == '.') {
    ++index;
    const std::size_t first = index;
    std::int64_t nanoseconds = 0;
    std::int64_t scale = 100'000'000;
    while (index < value.size() && value[index] >= '0' && value[index] <= '9') {
      nanoseconds += (value[index] - '0') * scale;
      scale /= 10;
      ++index;
    }
    if (index == first) return std::nullopt;
    fraction = std::chrono::nanoseconds(nanoseconds);
  }
  if (index >= value.size()) return std::nullopt;  // no zone, no date
  int offsetMinutes = 0;
  if (value[index] == 'Z') {
    ++index;
  } else if (value[index] == '+' || value[index] == '-') {
    const int sign = value[index] == '-' ? -1 : 1;
    ++index;
    int offsetHours = 0, offsetRest = 0;
    if (!readDigits(value, index, 2, offsetHours)) return std::nullopt;
    if (index < value.size() && value[index] == ':') ++index;
    if (!readDigits(value, index, 2, offsetRest) || offsetHours > 23 || offsetRest > 59) return std::nullopt;
    offsetMinutes = sign * (offsetHours * 60 + offsetRest);
  } else {
    return std::nullopt;
  }
  if (index != value.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto instant = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                       std::chrono::seconds(second) - std::chrono::minutes(offsetMinutes);
  return std::chrono::time_point_cast<Date::duration>(instant) + std::chrono::duration_cast<Date::duration>(fraction);
}

// --- Claude Code -------------------------------------------------------------

namespace {

struct CountedMessage {
  bool uncounted = false;   // first met with the "<synthetic>" model
  bool final = false;       // taken from a line whose message has a stop reason
  std::size_t rowKey = 0;   // index into the row keys
  UsageRow counts;          // texts empty; the row key carries them
};

// Rows summed under their key text ("day|tool|model|project").
class RowTable {
 public:
  std::size_t keyIndex(const std::string& day, std::string_view tool, std::string_view model,
                       std::string_view project) {
    std::string key;
    key.reserve(day.size() + tool.size() + model.size() + project.size() + 3);
    key.append(day).append("|").append(tool).append("|").append(model).append("|").append(project);
    auto [entry, inserted] = indexOfKey_.try_emplace(std::move(key), rows_.size());
    if (inserted) {
      rows_.push_back(UsageRow{day, std::string(tool), std::string(model), std::string(project)});
      keys_.push_back(&entry->first);
    }
    return entry->second;
  }

  void add(std::size_t index, const UsageRow& counts) { rows_[index].add(counts); }

  std::vector<UsageRow> sortedRows() const {
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return *keys_[a] < *keys_[b]; });
    std::vector<UsageRow> sorted;
    sorted.reserve(order.size());
    for (std::size_t index : order) {
      if (rows_[index].messages > 0) sorted.push_back(rows_[index]);
    }
    return sorted;
  }

 private:
  std::unordered_map<std::string, std::size_t> indexOfKey_;
  std::vector<const std::string*> keys_;
  std::vector<UsageRow> rows_;
};

UsageRow claudeCounts(const Value& usage) {
  UsageRow counts;
  counts.input = countMember(usage, "input_tokens");
  counts.output = countMember(usage, "output_tokens");
  counts.cacheRead = countMember(usage, "cache_read_input_tokens");
  const std::int64_t total = countMember(usage, "cache_creation_input_tokens");
  if (const Value* creation = mapMember(usage, "cache_creation")) {
    const std::int64_t shortLived = countMember(*creation, "ephemeral_5m_input_tokens");
    const std::int64_t longLived = countMember(*creation, "ephemeral_1h_input_tokens");
    counts.cacheWrite = shortLived + longLived > 0 ? shortLived : total;
    counts.cacheWriteLong = longLived;
  } else {
    counts.cacheWrite = total;
  }
  counts.messages = 1;
  return counts;
}

void countSkills(const Value& message, const std::optional<Date>& timestamp, TranscriptSummary& summary) {
  const std::optional<Value::Elements> content = mapListMember(message, "content");
  if (!content) return;
  for (const Node& element : *content) {
    const Value& block = element.value;
    if (textMember(block, "type") != "tool_use" || textMember(block, "name") != "Skill") continue;
    const Value* input = mapMember(block, "input");
    std::optional<std::string_view> skill = input ? textMember(*input, "skill") : std::nullopt;
    if (!skill || skill->empty()) continue;
    SkillUse& use = summary.skills[std::string(*skill)];
    use.count += 1;
    if (timestamp && (!use.lastUsed || *timestamp > *use.lastUsed)) use.lastUsed = timestamp;
  }
}

}  // namespace

TranscriptSummary parseClaudeCode(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now) {
  TranscriptSummary summary;
  summary.tool = claudeCode;

  // The session line: the first line whose "cwd" is written without spaces.
  forEachLineContaining(reader, {R"("cwd":")"}, [&](std::string_view line) {
    if (std::optional<Value> parsed = parseLine(line)) {
      if (std::optional<std::string_view> id = textMember(*parsed, "sessionId")) summary.sessionID = std::string(*id);
      if (std::optional<std::string_view> cwd = textMember(*parsed, "cwd")) summary.cwd = std::string(*cwd);
      summary.started = timestampOf(*parsed);
    }
    return false;
  });
  reader.rewind();

  DayKeyCache days(calendar);
  RowTable rows;
  // One message is written over several lines, and only the later ones carry
  // its final output count: each message counts once, from its line with a stop
  // reason, else from its last line.
  std::unordered_map<std::string, CountedMessage> messages;
  std::optional<Date> today;

  forEachLineContaining(reader, {R"("usage")", R"("name":"Skill")"}, [&](std::string_view line) {
    std::optional<Value> parsed = parseLine(line);
    if (!parsed) return true;
    const Value* message = mapMember(*parsed, "message");
    if (!message) return true;
    const std::optional<Date> timestamp = timestampOf(*parsed);
    if (timestamp) widen(summary.started, summary.lastActivity, *timestamp);
    if (!summary.sessionID) {
      if (std::optional<std::string_view> id = textMember(*parsed, "sessionId")) summary.sessionID = std::string(*id);
    }
    if (!summary.cwd) {
      if (std::optional<std::string_view> cwd = textMember(*parsed, "cwd")) summary.cwd = std::string(*cwd);
    }
    countSkills(*message, timestamp, summary);
    if (textMember(*parsed, "type") != "assistant") return true;
    const Value* usage = mapMember(*message, "usage");
    if (!usage) return true;

    const std::string_view model = textMember(*message, "model").value_or("unknown");
    const bool synthetic = model == "<synthetic>";
    // A message without either id gets a key of its own, so it is never taken
    // for a repeat.
    std::optional<std::string_view> key = textMember(*message, "id");
    if (!key) key = textMember(*parsed, "requestId");
    auto [entry, inserted] = messages.try_emplace(key ? std::string(*key) : randomUUIDText());
    CountedMessage* counted = &entry->second;
    if (inserted) {
      counted->uncounted = synthetic;
    } else if (counted->uncounted || counted->final) {
      return true;
    }
    if (synthetic) return true;

    Date dated;
    if (timestamp) {
      dated = *timestamp;
    } else if (summary.started) {
      dated = *summary.started;
    } else {
      if (!today) today = now();
      dated = *today;
    }
    // A view of the summary's own text: a conditional between the string and
    // "" would make a temporary copy that is gone by the next line.
    std::string_view project =
        textMember(*parsed, "cwd").value_or(summary.cwd ? std::string_view(*summary.cwd) : std::string_view());
    counted->rowKey = rows.keyIndex(days.key(dated), claudeCode, model, project);
    counted->counts = claudeCounts(*usage);
    counted->final = holdsNonNull(*message, "stop_reason");
    return true;
  });

  for (const auto& [key, counted] : messages) {
    if (!counted.uncounted) rows.add(counted.rowKey, counted.counts);
  }
  summary.rows = rows.sortedRows();
  return summary;
}

TranscriptSummary parseClaudeCode(std::string_view bytes, const DayCalendar& calendar, const Clock& now) {
  TranscriptReader reader(bytes);
  return parseClaudeCode(reader, calendar, now);
}

// --- Codex -------------------------------------------------------------------

TranscriptSummary parseCodex(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now) {
  TranscriptSummary summary;
  summary.tool = codex;
  std::string model = "unknown";
  std::optional<Value> totals;

  forEachLineContaining(reader, {R"("session_meta")", R"("turn_context")", R"("token_count")"},
                        [&](std::string_view line) {
    std::optional<Value> parsed = parseLine(line);
    if (!parsed) return true;
    if (std::optional<Date> timestamp = timestampOf(*parsed)) widen(summary.started, summary.lastActivity, *timestamp);
    const Value* payload = mapMember(*parsed, "payload");
    std::optional<std::string_view> type = textMember(*parsed, "type");
    if (!type || !payload) return true;
    if (*type == "session_meta") {
      if (std::optional<std::string_view> id = textMember(*payload, "id")) summary.sessionID = std::string(*id);
      if (std::optional<std::string_view> cwd = textMember(*payload, "cwd")) summary.cwd = std::string(*cwd);
    } else if (*type == "turn_context") {
      if (std::optional<std::string_view> named = textMember(*payload, "model")) model = *named;
      if (!summary.cwd) {
        if (std::optional<std::string_view> cwd = textMember(*payload, "cwd")) summary.cwd = std::string(*cwd);
      }
    } else if (*type == "event_msg" && textMember(*payload, "type") == "token_count") {
      const Value* info = mapMember(*payload, "info");
      const Value* total = info ? mapMember(*info, "total_token_usage") : nullptr;
      if (total) totals = *total;
    }
    return true;
  });

  if (!totals) return summary;
  UsageRow row;
  row.day = UsageRow::dayKey(summary.started ? *summary.started : now(), calendar);
  row.tool = codex;
  row.model = model;
  row.project = summary.cwd.value_or("");
  const std::int64_t cached = countMember(*totals, "cached_input_tokens");
  row.input = std::max<std::int64_t>(0, countMember(*totals, "input_tokens") - cached);
  row.output = countMember(*totals, "output_tokens");
  row.cacheRead = cached;
  row.cacheWrite = countMember(*totals, "cache_write_input_tokens");
  row.messages = 1;
  summary.rows.push_back(std::move(row));
  return summary;
}

TranscriptSummary parseCodex(std::string_view bytes, const DayCalendar& calendar, const Clock& now) {
  TranscriptReader reader(bytes);
  return parseCodex(reader, calendar, now);
}

// --- Search --------------------------------------------------------------------

namespace {

// The query as the transcript's bytes hold it inside a JSON string.
std::string jsonEscaped(std::string_view text) {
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
    if (std::find(variants.begin(), variants.end(), variant) == variants.end()) variants.push_back(std::move(variant));
  }
  return variants;
}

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

std::string snippet(std::string_view text, std::pair<std::size_t, std::size_t> hit, std::size_t radius) {
  std::vector<std::size_t> bounds{0};
  std::vector<std::size_t> ends = graphemeEnds(text);
  bounds.insert(bounds.end(), ends.begin(), ends.end());
  auto indexOf = [&](std::size_t offset) {
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
  };
  const std::size_t characters = bounds.size() - 1;
  const std::size_t first = indexOf(hit.first);
  const std::size_t last = std::min(indexOf(hit.second), characters);
  const std::size_t windowStart = first > radius ? first - radius : 0;
  const std::size_t windowEnd = std::min(characters, last + radius);
  std::string result;
  if (windowStart > 0) result += "…";
  std::string_view inside = text.substr(bounds[windowStart], bounds[windowEnd] - bounds[windowStart]);
  for (char c : inside) result += c == '\n' ? ' ' : c;
  if (windowEnd < characters) result += "…";
  return result;
}

std::vector<Match> matches(TranscriptReader& reader, std::string_view toolID, std::string_view query,
                           std::int64_t limit) {
  std::vector<Match> found;
  if (query.empty()) return found;
  std::vector<std::string> needles = queryVariants(query);
  const std::size_t typed = needles.size();
  for (std::size_t index = 0; index < typed; ++index) {
    std::string escaped = jsonEscaped(needles[index]);
    if (escaped != needles[index]) needles.push_back(std::move(escaped));
  }
  const std::size_t wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
  forEachLineContaining(reader, needles, [&](std::string_view line) {
    std::optional<Value> parsed = parseLine(line);
    if (!parsed) return true;
    for (auto& [role, text] : searchTexts(*parsed, toolID)) {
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
  TranscriptReader reader(bytes);
  return matches(reader, toolID, query, limit);
}

}  // namespace lanternwick::TranscriptParser

namespace lanternwick {

void UsageRow::add(const UsageRow& other) {
  input += other.input;
  output += other.output;
  cacheRead += other.cacheRead;
  cacheWrite += other.cacheWrite;
  cacheWriteLong += other.cacheWriteLong;
  messages += other.messages;
}

std::string UsageRow::dayKey(Date date, const DayCalendar& calendar) { return calendar.day(date).key; }

}  // namespace lanternwick
