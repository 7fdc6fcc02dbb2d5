#include "LanternwickKit/Sessions/TranscriptParser.hpp"

#include "LanternwickKit/Platform/RandomUUID.hpp"
#include "LanternwickKit/Sessions/ByteSearch.hpp"
#include "LanternwickKit/Sessions/JSONLineScan.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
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

// --- Claude Code -------------------------------------------------------------

namespace {

struct CountedMessage {
  bool uncounted = false;   // first met with the "<synthetic>" model
  bool final = false;       // taken from a line whose message has a stop reason
  bool identified = false;  // keyed by its own id, not a made-up one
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

  // The rows with messages in key order; `positions` maps each key index to
  // its row's place in that order.
  std::vector<UsageRow> sortedRows(std::vector<std::size_t>* positions = nullptr) const {
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return *keys_[a] < *keys_[b]; });
    std::vector<UsageRow> sorted;
    sorted.reserve(order.size());
    if (positions) positions->assign(rows_.size(), 0);
    for (std::size_t index : order) {
      if (rows_[index].messages <= 0) continue;
      if (positions) (*positions)[index] = sorted.size();
      sorted.push_back(rows_[index]);
    }
    return sorted;
  }

 private:
  std::unordered_map<std::string, std::size_t> indexOfKey_;
  std::vector<const std::string*> keys_;
  std::vector<UsageRow> rows_;
};

// The fields of a Claude Code line that a summary reads, found by one walk of
// the line's bytes: the message's members are read on the way past it, and no
// value is built. A line that isn't one whole JSON object gives none.
struct ClaudeLine {
  std::string_view bytes;
  std::optional<JSONLineScan::Span> type, timestamp, sessionId, cwd, requestId;
  bool message = false;  // the line has a "message" object
  std::optional<JSONLineScan::Span> model, id, stopReason, usage, content;

  static std::optional<ClaudeLine> read(std::string_view line) {
    namespace scan = JSONLineScan;
    ClaudeLine fields;
    fields.bytes = line;
    auto valueOf = [&](std::optional<scan::Span>& slot, std::size_t begin) {
      std::optional<std::size_t> end = scan::valueEnd(line, begin);
      if (end) slot = scan::Span{begin, *end};
      return end;
    };
    auto skip = [&](std::size_t begin) { return scan::valueEnd(line, begin); };
    const std::optional<std::size_t> end = scan::walkObject(line, 0, [&](std::string_view key, std::size_t begin) {
      if (key == "type") return valueOf(fields.type, begin);
      if (key == "timestamp") return valueOf(fields.timestamp, begin);
      if (key == "sessionId") return valueOf(fields.sessionId, begin);
      if (key == "cwd") return valueOf(fields.cwd, begin);
      if (key == "requestId") return valueOf(fields.requestId, begin);
      if (key != "message") return skip(begin);
      // The last "message" counts, as with every other key.
      fields.message = false;
      fields.model = fields.id = fields.stopReason = fields.usage = fields.content = std::nullopt;
      if (begin >= line.size() || line[begin] != '{') return skip(begin);
      fields.message = true;
      return scan::walkObject(line, begin, [&](std::string_view name, std::size_t valueBegin) {
        if (name == "model") return valueOf(fields.model, valueBegin);
        if (name == "id") return valueOf(fields.id, valueBegin);
        if (name == "stop_reason") return valueOf(fields.stopReason, valueBegin);
        if (name == "usage") return valueOf(fields.usage, valueBegin);
        if (name == "content") return valueOf(fields.content, valueBegin);
        return skip(valueBegin);
      });
    });
    if (!end || !scan::isWhiteSpaceAfter(line, *end)) return std::nullopt;
    return fields;
  }

  // A string member's text; none when it is missing or not a string.
  std::optional<std::string> text(const std::optional<JSONLineScan::Span>& value) const {
    return value ? JSONLineScan::stringValue(bytes, *value) : std::nullopt;
  }
};

// The integer part of a number member; 0 for anything else.
std::int64_t countAt(std::string_view line, const std::optional<JSONLineScan::Span>& value) {
  std::optional<double> number = value ? JSONLineScan::numberValue(line, *value) : std::nullopt;
  if (!number || std::isnan(*number)) return 0;
  const double whole = std::trunc(*number);
  if (whole >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (whole <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

// The members of an object by key, the last of each.
template <std::size_t count>
bool readMembers(std::string_view line, std::size_t object, const std::array<std::string_view, count>& keys,
                 std::array<std::optional<JSONLineScan::Span>, count>& values) {
  return JSONLineScan::walkObject(line, object, [&](std::string_view key, std::size_t begin) {
           std::optional<std::size_t> end = JSONLineScan::valueEnd(line, begin);
           if (!end) return end;
           for (std::size_t index = 0; index < count; ++index) {
             if (key == keys[index]) values[index] = JSONLineScan::Span{begin, *end};
           }
           return end;
         }).has_value();
}

UsageRow claudeCounts(std::string_view line, JSONLineScan::Span usage) {
  static constexpr std::array<std::string_view, 5> keys = {"input_tokens", "output_tokens", "cache_read_input_tokens",
                                                          "cache_creation_input_tokens", "cache_creation"};
  std::array<std::optional<JSONLineScan::Span>, 5> values;
  UsageRow counts;
  counts.messages = 1;
  if (!readMembers(line, usage.begin, keys, values)) return counts;
  counts.input = countAt(line, values[0]);
  counts.output = countAt(line, values[1]);
  counts.cacheRead = countAt(line, values[2]);
  const std::int64_t total = countAt(line, values[3]);
  std::array<std::optional<JSONLineScan::Span>, 2> lifetimes;
  if (values[4] && line[values[4]->begin] == '{' &&
      readMembers(line, values[4]->begin,
                  std::array<std::string_view, 2>{"ephemeral_5m_input_tokens", "ephemeral_1h_input_tokens"},
                  lifetimes)) {
    const std::int64_t shortLived = countAt(line, lifetimes[0]);
    const std::int64_t longLived = countAt(line, lifetimes[1]);
    counts.cacheWrite = shortLived + longLived > 0 ? shortLived : total;
    counts.cacheWriteLong = longLived;
  } else {
    counts.cacheWrite = total;
  }
  return counts;
}

void countSkills(std::string_view line, JSONLineScan::Span content, const std::optional<Date>& timestamp,
                 TranscriptSummary& summary) {
  namespace scan = JSONLineScan;
  std::vector<scan::Span> blocks;
  bool allObjects = true;
  if (!scan::forEachElement(line, content.begin, [&](scan::Span element) {
        allObjects = allObjects && line[element.begin] == '{';
        blocks.push_back(element);
        return allObjects;
      }) ||
      !allObjects) {
    return;
  }
  static constexpr std::array<std::string_view, 3> keys = {"type", "name", "input"};
  for (const scan::Span& block : blocks) {
    std::array<std::optional<scan::Span>, 3> values;
    if (!readMembers(line, block.begin, keys, values)) continue;
    auto text = [&](const std::optional<scan::Span>& value) {
      return value ? scan::stringValue(line, *value) : std::nullopt;
    };
    if (text(values[0]) != "tool_use" || text(values[1]) != "Skill") continue;
    if (!values[2] || line[values[2]->begin] != '{') continue;
    std::optional<scan::Span> skillValue = scan::member(line, values[2]->begin, "skill");
    std::optional<std::string> skill = text(skillValue);
    if (!skill || skill->empty()) continue;
    SkillUse& use = summary.skills[*skill];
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
    if (std::optional<ClaudeLine> fields = ClaudeLine::read(line)) {
      summary.sessionID = fields->text(fields->sessionId);
      summary.cwd = fields->text(fields->cwd);
      summary.started = dateOf(fields->text(fields->timestamp));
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
    std::optional<ClaudeLine> parsed = ClaudeLine::read(line);
    if (!parsed || !parsed->message) return true;
    const ClaudeLine& fields = *parsed;
    const std::optional<Date> timestamp = dateOf(fields.text(fields.timestamp));
    if (timestamp) widen(summary.started, summary.lastActivity, *timestamp);
    if (!summary.sessionID) {
      if (std::optional<std::string> id = fields.text(fields.sessionId)) summary.sessionID = std::move(*id);
    }
    if (!summary.cwd) {
      if (std::optional<std::string> cwd = fields.text(fields.cwd)) summary.cwd = std::move(*cwd);
    }
    if (fields.content && line.find("Skill") != std::string_view::npos) {
      countSkills(line, *fields.content, timestamp, summary);
    }
    if (fields.text(fields.type) != "assistant") return true;
    if (!fields.usage || line[fields.usage->begin] != '{') return true;

    // An empty name says no more than a missing one.
    std::string model = fields.text(fields.model).value_or("");
    if (model.empty()) model = "unknown";
    const bool synthetic = model == "<synthetic>";
    // A message without either id gets a key of its own, so it is never taken
    // for a repeat.
    std::optional<std::string> key = fields.text(fields.id);
    if (!key) key = fields.text(fields.requestId);
    auto [entry, inserted] = messages.try_emplace(key ? std::move(*key) : randomUUIDText());
    CountedMessage* counted = &entry->second;
    if (inserted) {
      counted->uncounted = synthetic;
      counted->identified = key.has_value();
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
    const std::optional<std::string> lineCwd = fields.text(fields.cwd);
    const std::string_view project = lineCwd ? std::string_view(*lineCwd)
                                             : std::string_view(summary.cwd ? *summary.cwd : std::string_view());
    counted->rowKey = rows.keyIndex(days.key(dated), claudeCode, model, project);
    counted->counts = claudeCounts(line, *fields.usage);
    counted->final = fields.stopReason && line.substr(fields.stopReason->begin, 4) != "null";
    return true;
  });

  for (const auto& [key, counted] : messages) {
    if (!counted.uncounted) rows.add(counted.rowKey, counted.counts);
  }
  std::vector<std::size_t> positions;
  summary.rows = rows.sortedRows(&positions);
  for (const auto& [key, counted] : messages) {
    if (counted.uncounted || !counted.identified) continue;
    const UsageRow& c = counted.counts;
    summary.messageUses.push_back(MessageUse{key, static_cast<std::int64_t>(positions[counted.rowKey]), counted.final,
                                             c.input, c.output, c.cacheRead, c.cacheWrite, c.cacheWriteLong});
  }
  std::sort(summary.messageUses.begin(), summary.messageUses.end(),
            [](const MessageUse& a, const MessageUse& b) { return a.key < b.key; });
  return summary;
}

TranscriptSummary parseClaudeCode(std::string_view bytes, const DayCalendar& calendar, const Clock& now) {
  TranscriptReader reader(bytes);
  return parseClaudeCode(reader, calendar, now);
}

// --- Codex -------------------------------------------------------------------

namespace {

// "rollout-2026-03-01T10-00-00-<id>.jsonl" names session <id>.
bool namesSession(std::string_view fileName, std::string_view id) {
  if (fileName.ends_with(".jsonl")) fileName.remove_suffix(6);
  return !id.empty() && fileName.ends_with(id);
}

}  // namespace

TranscriptSummary parseCodex(TranscriptReader& reader, const DayCalendar& calendar, const Clock& now,
                             std::string_view fileName) {
  TranscriptSummary summary;
  summary.tool = codex;
  std::string model = "unknown";
  std::optional<Value> totals;
  bool sessionRead = false;
  bool sessionNamedByFile = false;

  forEachLineContaining(reader, {R"("session_meta")", R"("turn_context")", R"("token_count")"},
                        [&](std::string_view line) {
    std::optional<Value> parsed = parseLine(line);
    if (!parsed) return true;
    if (std::optional<Date> timestamp = timestampOf(*parsed)) widen(summary.started, summary.lastActivity, *timestamp);
    const Value* payload = mapMember(*parsed, "payload");
    std::optional<std::string_view> type = textMember(*parsed, "type");
    if (!type || !payload) return true;
    if (*type == "session_meta") {
      const std::optional<std::string_view> id = textMember(*payload, "id");
      const bool namedByFile = id && namesSession(fileName, *id);
      if (!sessionRead || (namedByFile && !sessionNamedByFile)) {
        if (id) summary.sessionID = std::string(*id);
        if (std::optional<std::string_view> cwd = textMember(*payload, "cwd")) summary.cwd = std::string(*cwd);
        sessionRead = true;
        sessionNamedByFile = namedByFile;
      }
    } else if (*type == "turn_context") {
      if (std::optional<std::string_view> named = textMember(*payload, "model"); named && !named->empty()) model = *named;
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

TranscriptSummary parseCodex(std::string_view bytes, const DayCalendar& calendar, const Clock& now,
                             std::string_view fileName) {
  TranscriptReader reader(bytes);
  return parseCodex(reader, calendar, now, fileName);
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
  auto isObject = [&](scan::Span value) { return line[value.begin] == '{'; };
  // The elements of an array whose every element is an object.
  auto objects = [&](std::optional<scan::Span> value) {
    std::vector<scan::Span> elements;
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
  bool dated = false;
  for (auto& [role, span] : searchSpans(line, toolID)) {
    const std::string_view contents = line.substr(span.begin, span.end - span.begin);
    std::size_t from = 0;
    while (std::optional<std::size_t> hit = findAny(contents, from, needles)) {
      const std::size_t windowStart = *hit > hitWindow ? *hit - hitWindow : 0;
      const std::string window = JSONLineScan::decodedWindow(line, span, windowStart, *hit + hitWindow);
      if (std::optional<std::pair<std::size_t, std::size_t>> inWindow = findIgnoringCase(window, query)) {
        if (!dated) {
          std::optional<JSONLineScan::Span> stamp = JSONLineScan::member(line, 0, "timestamp");
          std::optional<std::string> text = stamp ? JSONLineScan::stringValue(line, *stamp) : std::nullopt;
          date = text ? parseISODate(*text) : std::nullopt;
          dated = true;
        }
        std::string shown = snippet(window, *inWindow, 80);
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
  const std::size_t typed = needles.size();
  for (std::size_t index = 0; index < typed; ++index) {
    std::string escaped = jsonEscaped(needles[index]);
    if (escaped != needles[index]) needles.push_back(std::move(escaped));
  }
  const std::size_t wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
  const std::vector<std::string_view> usable = usableNeedles(needles);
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

namespace {

// Counts come from files anyone can write: a sum past the largest count stays
// there rather than wrapping.
void addCount(std::int64_t& total, std::int64_t more) {
  if (__builtin_add_overflow(total, more, &total))
    total = more > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

void UsageRow::add(const UsageRow& other) {
  addCount(input, other.input);
  addCount(output, other.output);
  addCount(cacheRead, other.cacheRead);
  addCount(cacheWrite, other.cacheWrite);
  addCount(cacheWriteLong, other.cacheWriteLong);
  addCount(messages, other.messages);
}

std::string UsageRow::dayKey(Date date, const DayCalendar& calendar) { return calendar.day(date).key; }

}  // namespace lanternwick
