#include "LanternwickKit/Sessions/TranscriptParser.hpp"

#include "LanternwickKit/Sessions/ByteSearch.hpp"
#include "LanternwickKit/Sessions/JSONLineScan.hpp"
#include "LanternwickKit/Sessions/TranscriptLines.hpp"
#include "RuleEngine/Document/Node.hpp"
#include "RuleEngine/Text/Date.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

namespace lanternwick::TranscriptParser {

using TranscriptLines::dateOf;
using TranscriptLines::forEachLineContaining;

namespace {

void widen(std::optional<Date>& earliest, std::optional<Date>& latest, Date date) {
  if (!earliest || date < *earliest) earliest = date;
  if (!latest || date > *latest) latest = date;
}

constexpr std::string_view claudeCode = "claude-code";
constexpr std::string_view codex = "codex";

}  // namespace

Date systemNow() { return std::chrono::system_clock::now(); }

// --- Claude Code -------------------------------------------------------------

namespace {

struct CountedMessage {
  bool uncounted = false;  // first met with the "<synthetic>" model
  bool final = false;      // taken from a line whose message has a stop reason
  std::size_t rowKey = 0;  // index into the row keys
  UsageRow counts;         // texts empty; the row key carries them
};

// Rows summed under their key text ("day|tool|model|project").
class RowTable {
 public:
  std::size_t keyIndex(const std::string& day, std::string_view tool, std::string_view model,
                       std::string_view project) {
    // Lines in a row mostly share their key: the last one is looked at first,
    // and the key is built in a kept buffer.
    scratch_.clear();
    scratch_.append(day).append("|").append(tool).append("|").append(model).append("|").append(project);
    if (last_ && *keys_[*last_] == scratch_) return *last_;
    auto entry = indexOfKey_.find(scratch_);
    if (entry == indexOfKey_.end()) {
      entry = indexOfKey_.emplace(scratch_, rows_.size()).first;
      rows_.push_back(UsageRow{day, std::string(tool), std::string(model), std::string(project)});
      keys_.push_back(&entry->first);
    }
    last_ = entry->second;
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
  std::string scratch_;
  std::optional<std::size_t> last_;
};

// A line read by one walk of its bytes: the spans of the values a reader
// keeps, and their texts on demand.
struct ScannedLine {
  std::string_view bytes;

  // Keeps where the value that starts at `begin` lies in `slot`; where it ends.
  std::optional<std::size_t> keep(std::optional<JSONLineScan::Span>& slot, std::size_t begin) const {
    std::optional<std::size_t> end = JSONLineScan::valueEnd(bytes, begin);
    if (end) slot = JSONLineScan::Span{begin, *end};
    return end;
  }

  // A string member's text; none when it is missing or not a string.
  std::optional<std::string> text(const std::optional<JSONLineScan::Span>& value) const {
    return value ? JSONLineScan::stringValue(bytes, *value) : std::nullopt;
  }

  // The same text, borrowed from the line where it is written without escapes
  // as valid UTF-8 (as nearly every value is), else decoded into `storage`:
  // most lines then cost no allocation.
  std::optional<std::string_view> textView(const std::optional<JSONLineScan::Span>& value, std::string& storage) const {
    const std::optional<JSONLineScan::Span> contents =
        value ? JSONLineScan::stringContents(bytes, *value) : std::nullopt;
    if (!contents) return std::nullopt;
    const std::string_view raw = bytes.substr(contents->begin, contents->end - contents->begin);
    if (raw.find('\\') == std::string_view::npos && isValidUTF8(raw)) return raw;
    std::optional<std::string> decoded = JSONLineScan::stringValue(bytes, *value);
    if (!decoded) return std::nullopt;
    storage = std::move(*decoded);
    return std::string_view(storage);
  }
};

// The fields of a Claude Code line that a summary reads, found by one walk of
// the line's bytes: the message's members are read on the way past it, and no
// value is built. A line that isn't one whole JSON object gives none.
struct ClaudeLine : ScannedLine {
  std::optional<JSONLineScan::Span> type, timestamp, sessionId, cwd, requestId;
  bool message = false;  // the line has a "message" object
  std::optional<JSONLineScan::Span> model, id, stopReason, usage, content;

  static std::optional<ClaudeLine> read(std::string_view line) {
    namespace scan = JSONLineScan;
    ClaudeLine fields;
    fields.bytes = line;
    auto valueOf = [&](std::optional<scan::Span>& slot, std::size_t begin) {
      return fields.keep(slot, begin);
    };
    auto skip = [&](std::size_t begin) {
      return scan::valueEnd(line, begin);
    };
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

  // A string member's text as written, escapes and all; enough where it is
  // only compared with the same member of lines the same tool wrote.
  std::optional<std::string_view> rawText(const std::optional<JSONLineScan::Span>& value) const {
    const std::optional<JSONLineScan::Span> contents =
        value ? JSONLineScan::stringContents(bytes, *value) : std::nullopt;
    if (!contents) return std::nullopt;
    return bytes.substr(contents->begin, contents->end - contents->begin);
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
  return JSONLineScan::walkObject(line, object,
                                  [&](std::string_view key, std::size_t begin) {
                                    std::optional<std::size_t> end = JSONLineScan::valueEnd(line, begin);
                                    if (!end) return end;
                                    for (std::size_t index = 0; index < count; ++index) {
                                      if (key == keys[index]) values[index] = JSONLineScan::Span{begin, *end};
                                    }
                                    return end;
                                  })
      .has_value();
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
  if (!scan::forEachElement(line, content.begin,
                            [&](scan::Span element) {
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
  std::unordered_map<std::uint64_t, CountedMessage> messages;
  std::deque<CountedMessage> unidentified;
  std::optional<Date> today;

  std::string timestampText, typeText, modelText, cwdText;  // kept buffers for escaped values
  forEachLineContaining(reader, {R"("usage")", R"("name":"Skill")"}, [&](std::string_view line) {
    std::optional<ClaudeLine> parsed = ClaudeLine::read(line);
    if (!parsed || !parsed->message) return true;
    const ClaudeLine& fields = *parsed;
    const std::optional<Date> timestamp = dateOf(fields.textView(fields.timestamp, timestampText));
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
    if (fields.textView(fields.type, typeText) != "assistant") return true;
    if (!fields.usage || line[fields.usage->begin] != '{') return true;

    // An empty name says no more than a missing one.
    std::string_view model = fields.textView(fields.model, modelText).value_or("");
    if (model.empty()) model = "unknown";
    const bool synthetic = model == "<synthetic>";
    // One API request is one message id with one request id; a message
    // without either gets a place of its own, so it is never taken for a
    // repeat.
    const std::optional<std::uint64_t> key = messageKey(fields.rawText(fields.id), fields.rawText(fields.requestId));
    CountedMessage* counted = nullptr;
    if (key) {
      auto [entry, inserted] = messages.try_emplace(*key);
      counted = &entry->second;
      if (inserted) {
        counted->uncounted = synthetic;
      } else if (counted->uncounted || counted->final) {
        return true;
      }
    } else {
      counted = &unidentified.emplace_back();
      counted->uncounted = synthetic;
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
    const std::optional<std::string_view> lineCwd = fields.textView(fields.cwd, cwdText);
    const std::string_view project =
        lineCwd ? *lineCwd : std::string_view(summary.cwd ? *summary.cwd : std::string_view());
    counted->rowKey = rows.keyIndex(days.key(dated), claudeCode, model, project);
    counted->counts = claudeCounts(line, *fields.usage);
    counted->final = fields.stopReason && line.substr(fields.stopReason->begin, 4) != "null";
    return true;
  });

  for (const auto& [key, counted] : messages) {
    if (!counted.uncounted) rows.add(counted.rowKey, counted.counts);
  }
  for (const CountedMessage& counted : unidentified) {
    if (!counted.uncounted) rows.add(counted.rowKey, counted.counts);
  }
  std::vector<std::size_t> positions;
  summary.rows = rows.sortedRows(&positions);
  std::vector<std::pair<std::uint64_t, const CountedMessage*>> identified;
  identified.reserve(messages.size());
  for (const auto& [key, counted] : messages) {
    if (!counted.uncounted) identified.emplace_back(key, &counted);
  }
  std::sort(identified.begin(), identified.end());
  for (const auto& [key, counted] : identified) {
    const UsageRow& c = counted->counts;
    summary.messageUses.add(MessageUse{key, static_cast<std::int64_t>(positions[counted->rowKey]), counted->final,
                                       c.input, c.output, c.cacheRead, c.cacheWrite, c.cacheWriteLong});
  }
  return summary;
}

TranscriptSummary parseClaudeCode(std::string_view bytes, const DayCalendar& calendar, const Clock& now) {
  TranscriptReader reader(bytes);
  return parseClaudeCode(reader, calendar, now);
}

// --- Codex -------------------------------------------------------------------

namespace {

// The running totals of a Codex session's token count events.
struct CodexTotals {
  std::int64_t input = 0;  // cached tokens included
  std::int64_t cached = 0;
  std::int64_t output = 0;
  std::int64_t cacheWrite = 0;

  // What these totals add to `earlier`. Totals that went down started again
  // from zero (a session cleared its history), so they are all new.
  CodexTotals since(const CodexTotals& earlier) const {
    if (input < earlier.input || cached < earlier.cached || output < earlier.output ||
        cacheWrite < earlier.cacheWrite) {
      return *this;
    }
    return {input - earlier.input, cached - earlier.cached, output - earlier.output, cacheWrite - earlier.cacheWrite};
  }
  bool isZero() const { return input == 0 && cached == 0 && output == 0 && cacheWrite == 0; }
};

// The fields of a Codex line that a summary reads, found by one walk of the
// line's bytes as for Claude Code: the payload's members on the way past it,
// and the running totals of a token count. A line that isn't one whole JSON
// object gives none.
struct CodexLine : ScannedLine {
  std::optional<JSONLineScan::Span> type, timestamp;
  bool payload = false;  // the line has a "payload" object
  std::optional<JSONLineScan::Span> payloadType, id, cwd, model;
  std::optional<JSONLineScan::Span> eventModel;  // the payload's "info" object's "model"
  std::optional<CodexTotals> totals;             // the payload's "info" object's "total_token_usage" object

  static std::optional<CodexLine> read(std::string_view line) {
    namespace scan = JSONLineScan;
    CodexLine fields;
    fields.bytes = line;
    auto valueOf = [&](std::optional<scan::Span>& slot, std::size_t begin) {
      return fields.keep(slot, begin);
    };
    auto skip = [&](std::size_t begin) {
      return scan::valueEnd(line, begin);
    };
    auto isObject = [&](std::size_t begin) {
      return begin < line.size() && line[begin] == '{';
    };
    auto readTotals = [&](std::size_t begin) {
      static constexpr std::array<std::string_view, 4> keys = {"input_tokens", "cached_input_tokens", "output_tokens",
                                                               "cache_write_input_tokens"};
      std::array<std::optional<scan::Span>, 4> values;
      const std::optional<std::size_t> end = scan::valueEnd(line, begin);
      if (!end) return end;
      // A running total is never below zero; one written so counts as zero.
      auto count = [&](std::size_t index) {
        return std::max<std::int64_t>(0, countAt(line, values[index]));
      };
      if (readMembers(line, begin, keys, values)) fields.totals = CodexTotals{count(0), count(1), count(2), count(3)};
      return end;
    };
    const std::optional<std::size_t> end = scan::walkObject(line, 0, [&](std::string_view key, std::size_t begin) {
      if (key == "type") return valueOf(fields.type, begin);
      if (key == "timestamp") return valueOf(fields.timestamp, begin);
      if (key != "payload") return skip(begin);
      // The last "payload" counts, as with every other key.
      fields.payload = false;
      fields.payloadType = fields.id = fields.cwd = fields.model = std::nullopt;
      fields.totals = std::nullopt;
      fields.eventModel = std::nullopt;
      if (!isObject(begin)) return skip(begin);
      fields.payload = true;
      return scan::walkObject(line, begin, [&](std::string_view name, std::size_t valueBegin) {
        if (name == "type") return valueOf(fields.payloadType, valueBegin);
        if (name == "id") return valueOf(fields.id, valueBegin);
        if (name == "cwd") return valueOf(fields.cwd, valueBegin);
        if (name == "model") return valueOf(fields.model, valueBegin);
        if (name != "info") return skip(valueBegin);
        fields.totals = std::nullopt;
        fields.eventModel = std::nullopt;
        if (!isObject(valueBegin)) return skip(valueBegin);
        return scan::walkObject(line, valueBegin, [&](std::string_view infoKey, std::size_t infoBegin) {
          if (infoKey == "model") return valueOf(fields.eventModel, infoBegin);
          if (infoKey != "total_token_usage") return skip(infoBegin);
          fields.totals = std::nullopt;
          if (!isObject(infoBegin)) return skip(infoBegin);
          return readTotals(infoBegin);
        });
      });
    });
    if (!end || !scan::isWhiteSpaceAfter(line, *end)) return std::nullopt;
    return fields;
  }
};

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
  bool sessionRead = false;
  bool sessionNamedByFile = false;
  // The totals are running sums over the session: each event's own tokens are
  // what its totals add to the last ones, counted on its own day under the
  // model the event names, or else the model of the turn it ends (a session
  // can change models between two turns' contexts).
  std::optional<CodexTotals> last;
  struct Event {
    std::optional<Date> date;
    std::size_t model;  // into `models`
    CodexTotals tokens;
  };
  std::vector<Event> events;
  std::vector<std::string> models;

  forEachLineContaining(
      reader, {R"("session_meta")", R"("turn_context")", R"("token_count")"}, [&](std::string_view line) {
        std::optional<CodexLine> fields = CodexLine::read(line);
        if (!fields) return true;
        const std::optional<Date> timestamp = dateOf(fields->text(fields->timestamp));
        if (timestamp) widen(summary.started, summary.lastActivity, *timestamp);
        const std::optional<std::string> type = fields->text(fields->type);
        if (!type || !fields->payload) return true;
        if (*type == "session_meta") {
          const std::optional<std::string> id = fields->text(fields->id);
          const bool namedByFile = id && namesSession(fileName, *id);
          if (!sessionRead || (namedByFile && !sessionNamedByFile)) {
            if (id) summary.sessionID = *id;
            if (std::optional<std::string> cwd = fields->text(fields->cwd)) summary.cwd = std::move(*cwd);
            sessionRead = true;
            sessionNamedByFile = namedByFile;
          }
        } else if (*type == "turn_context") {
          if (std::optional<std::string> named = fields->text(fields->model); named && !named->empty()) model = *named;
          if (!summary.cwd) summary.cwd = fields->text(fields->cwd);
        } else if (*type == "event_msg" && fields->text(fields->payloadType) == "token_count") {
          if (!fields->totals) return true;
          const CodexTotals totals = *fields->totals;
          const CodexTotals added = last ? totals.since(*last) : totals;
          last = totals;
          if (added.isZero()) return true;  // the same totals again
          std::optional<std::string> named = fields->text(fields->eventModel);
          const std::string& eventModel = named && !named->empty() ? *named : model;
          if (models.empty() || models.back() != eventModel) models.push_back(eventModel);
          events.push_back(Event{timestamp, models.size() - 1, added});
        }
        return true;
      });

  if (events.empty()) return summary;
  // An event without a date of its own counts on the session's first day.
  const Date undated = summary.started ? *summary.started : now();
  DayKeyCache days(calendar);
  RowTable rows;
  const std::string project = summary.cwd.value_or("");
  for (const Event& event : events) {
    UsageRow counts;
    counts.input = std::max<std::int64_t>(0, event.tokens.input - event.tokens.cached);
    counts.output = event.tokens.output;
    counts.cacheRead = event.tokens.cached;
    counts.cacheWrite = event.tokens.cacheWrite;
    counts.messages = 1;
    rows.add(rows.keyIndex(days.key(event.date.value_or(undated)), codex, models[event.model], project), counts);
  }
  summary.rows = rows.sortedRows();
  return summary;
}

TranscriptSummary parseCodex(std::string_view bytes, const DayCalendar& calendar, const Clock& now,
                             std::string_view fileName) {
  TranscriptReader reader(bytes);
  return parseCodex(reader, calendar, now, fileName);
}

}  // namespace lanternwick::TranscriptParser
