#include "RuleEngine/Engine/KeyChecks.hpp"

#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <unordered_set>
#include <utility>

namespace lanternwick {

namespace {

SourceLocation matchLocation(const Selector::Match& match) {
  return match.keyLocation.value_or(match.node->location());
}

// Each line of a file gives at most one hit, the first made on it.
void keepFirstPerLine(std::vector<Hit>& fileHits, std::vector<Hit>& hits) {
  std::unordered_set<int64_t> lines;
  for (Hit& hit : fileHits) {
    if (lines.insert(hit.location.line).second) hits.push_back(std::move(hit));
  }
}

}  // namespace

// --- json-schema ------------------------------------------------------------------

std::vector<Hit> checkJSONSchema(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  if (!params.schema) return {};
  const Schema& schema = params.schema->get();
  const std::optional<Selector> select = checker.selectSelector();
  // A Markdown file without front matter breaks only a schema that demands
  // one; a schema of a selected part has nothing to check there.
  const bool demandsFrontMatter =
      !select && ((schema.required && !schema.required->empty()) ||
                  (schema.type && schema.type->size() == 1 && schema.type->front() == "object"));

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    if (!file->result) continue;
    const MarkdownDocument* markdown = file->result->markdown();
    if (markdown != nullptr && !markdown->frontMatter) {
      if (demandsFrontMatter) {
        hits.push_back(Hit{file->file.path,
                           SourceLocation{1, 1},
                           {{"detail", schema.message.value_or("The file has no front matter")}, {"key", ""}}});
      }
      continue;
    }
    for (const Selector::Match& target : Checker::targets(*file, select)) {
      for (SchemaValidator::Violation& violation : SchemaValidator::validate(*target.node, schema, target.path)) {
        hits.push_back(Hit{file->file.path,
                           violation.location,
                           {{"detail", std::move(violation.message)}, {"key", displayPath(violation.path)}}});
      }
    }
  }
  return hits;
}

// --- key-deprecated ---------------------------------------------------------------

std::vector<Hit> checkKeyDeprecated(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  if (!params.keys) return {};
  std::vector<Selector> selectors;
  for (const std::string& text : *params.keys) {
    if (auto selector = Selector::parse(text)) selectors.push_back(std::move(*selector));
  }

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    const Node* root = file->root();
    if (root == nullptr) continue;
    for (const Selector& selector : selectors) {
      for (const Selector::Match& match : selector.matches(*root)) {
        hits.push_back(Hit{file->file.path,
                           matchLocation(match),
                           {{"key", displayPath(match.path)}, {"value", match.node->value.plainText()}}});
      }
    }
  }
  return hits;
}

// --- key-allowed --------------------------------------------------------------------

namespace {

// Lower-cased, with everything but letters and numbers removed, so that
// "Pre_Tool_Use" and "pretooluse" both read as "pretooluse".
std::string normalizedKey(std::string_view key) {
  const std::string lower = lowercased(key);
  std::string out;
  out.reserve(lower.size());
  std::size_t offset = 0;
  while (offset < lower.size()) {
    const std::size_t begin = offset;
    const char32_t codePoint = decodeUTF8(lower, offset);
    if (isLetter(codePoint) || isNumber(codePoint)) out.append(lower, begin, offset - begin);
  }
  return out;
}

}  // namespace

std::vector<Hit> checkKeyAllowed(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  const ToolSpec* tool = checker.pack.tool(checker.rule.tool);
  static const std::vector<std::string> none;
  const std::vector<std::string>& allowed =
      params.allowedFrom == "hookEvents" ? (tool != nullptr ? tool->hookEvents : none) : params.allowed.value_or(none);
  // An empty list switches the check off rather than forbidding every key.
  if (allowed.empty()) return {};

  std::unordered_set<std::string> accepted;
  for (const std::string& key : allowed) accepted.insert(textKey(key));
  if (params.ignoreKeys) {
    for (const std::string& key : *params.ignoreKeys) accepted.insert(textKey(key));
  }
  std::vector<std::string> normalizedAllowed;
  normalizedAllowed.reserve(allowed.size());
  for (const std::string& key : allowed) normalizedAllowed.push_back(normalizedKey(key));
  const std::string toolName = tool != nullptr ? tool->name : checker.rule.tool;
  const std::optional<Selector> select = checker.selectSelector();

  auto suggestionFor = [&](const std::string& key) -> std::string {
    if (params.aliases) {
      if (const auto alias = params.aliases->find(key); alias != params.aliases->end()) return alias->second;
    }
    const std::string normalized = normalizedKey(key);
    for (std::size_t index = 0; index < allowed.size(); ++index) {
      if (normalizedAllowed[index] == normalized) return allowed[index];
    }
    return {};
  };

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    for (const Selector::Match& target : Checker::targets(*file, select)) {
      auto members = target.node->value.objectMembers();
      if (!members) continue;
      for (const Member& member : *members) {
        if (accepted.contains(textKey(member.key()))) continue;
        hits.push_back(Hit{file->file.path,
                           member.keyLocation(),
                           {{"key", std::string(member.key())},
                            {"suggestion", suggestionFor(std::string(member.key()))},
                            {"tool", toolName}}});
      }
    }
  }
  return hits;
}

// --- regex ----------------------------------------------------------------------------

std::string matchDisplay(std::string_view matched) {
  std::string_view shown = trimmedWhiteSpace(matched);
  // A quoted value shows without its key and quotes: the text between the
  // last two double quotes, when there is any.
  const std::size_t lastQuote = shown.rfind('"');
  if (lastQuote != std::string_view::npos && lastQuote > 0) {
    const std::size_t previousQuote = shown.rfind('"', lastQuote - 1);
    if (previousQuote != std::string_view::npos && lastQuote - previousQuote > 1) {
      shown = shown.substr(previousQuote + 1, lastQuote - previousQuote - 1);
    }
  }
  if (graphemeCount(shown) <= 10) return std::string(shown);
  std::string out(graphemePrefix(shown, 8));
  out.append("\u2026");
  return out;
}

std::string matchDisplay(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view matched = text.substr(begin, end - begin);
  std::string_view shown = trimmedWhiteSpace(matched);
  // A match that is one quoted name followed by ":" is an object's key: the
  // user's own structure, never a secret, so it shows whole.
  std::size_t after = end;
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
  const bool quotedOnce = shown.size() >= 2 && shown.front() == '"' && shown.back() == '"' &&
                          shown.substr(1, shown.size() - 2).find_first_of("\"\\\n") == std::string_view::npos;
  if (quotedOnce && after < text.size() && text[after] == ':') return std::string(shown.substr(1, shown.size() - 2));
  return matchDisplay(matched);
}

namespace {

// Line and column of byte offsets that only grow: each step counts the line
// feeds and characters from the previous offset on, so walking the matches of
// one long line costs one pass over it, not one pass per match.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  // The line of `offset`; offsets must not go backwards.
  int64_t lineAt(std::size_t offset) {
    while (scanned_ < offset) {
      const void* feed = std::memchr(text_.data() + scanned_, '\n', offset - scanned_);
      if (feed == nullptr) {
        scanned_ = offset;
        break;
      }
      const std::size_t at = static_cast<const char*>(feed) - text_.data();
      ++line_;
      lineStart_ = at + 1;
      scanned_ = at + 1;
    }
    return line_;
  }

  // 1 plus the characters between the start of the line and `offset`.
  int64_t columnAt(std::size_t offset) {
    lineAt(offset);
    return 1 + static_cast<int64_t>(graphemeCount(text_.substr(lineStart_, offset - lineStart_)));
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t lineStart_ = 0;
  int64_t line_ = 1;
};

// Where a search stopped, for the hit that says so.
Hit unfinishedHit(const ParsedFile& file, SourceLocation location) { return Hit{file.file.path, location, {}, true}; }

// Every match of the pattern in the whole text, in order, thinned to the first
// on each line. The walk goes from match to match as a full search does (after
// an empty match one character further), and stops at a search that finds
// nothing, or once the rest of the text is one line that already has its hit.
// A match that starts in one of the `skipped` byte ranges (in order, apart)
// counts for nothing: the walk goes on at the range's end. A search that
// runs out of time ends the walk with a hit saying so.
void wholeTextHits(const Regex& regex, const ParsedFile& file,
                   std::span<const std::pair<std::size_t, std::size_t>> skipped, std::vector<Hit>& hits) {
  const std::string_view text = file.file.contents;
  const std::size_t lastFeed = text.rfind('\n');
  LineCounter counter(text);
  Regex::Walk walk(regex, text);
  int64_t lastHitLine = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto found = walk.find(from);
    if (!found) {
      hits.push_back(unfinishedHit(file, SourceLocation{counter.lineAt(from), counter.columnAt(from)}));
      break;
    }
    const std::optional<RegexMatch>& match = *found;
    if (!match) break;
    while (!skipped.empty() && skipped.front().second <= match->begin) skipped = skipped.subspan(1);
    if (!skipped.empty() && skipped.front().first <= match->begin) {
      from = skipped.front().second;
      continue;
    }
    const int64_t line = counter.lineAt(match->begin);
    if (line != lastHitLine) {
      const std::string display = matchDisplay(text, match->begin, match->end);
      hits.push_back(Hit{file.file.path,
                         SourceLocation{line, counter.columnAt(match->begin)},
                         {{"match", display}, {"value", display}}});
      lastHitLine = line;
    }
    if (lastFeed == std::string_view::npos || match->begin > lastFeed) break;
    if (match->end > match->begin) {
      from = match->end;
    } else {
      if (match->end >= text.size()) break;
      from = match->end;
      decodeUTF8(text, from);
    }
  }
}

}  // namespace

// --- regex over decoded strings -------------------------------------------------

// The byte offset, in `text`, of the string value written at `start` (its
// opening quote) whose decoded text reaches `decoded` bytes there: escapes are
// read as the JSON and TOML parsers read them, so a position in what a string
// says maps back to the place it is written.
std::size_t rawOffsetOfDecoded(std::string_view text, std::size_t start, std::size_t decoded) {
  std::size_t at = start;
  if (at >= text.size()) return text.size();
  const char quote = text[at];
  const std::string_view tripleQuote = quote == '"' ? std::string_view("\"\"\"") : std::string_view("'''");
  const bool multiLine = text.substr(at, 3) == tripleQuote;
  at += multiLine ? 3 : 1;
  if (multiLine) {
    if (text.substr(at, 1) == "\n") {
      at += 1;
    } else if (text.substr(at, 2) == "\r\n") {
      at += 2;
    }
  }
  auto hexValue = [&](std::size_t from, std::size_t digits) -> std::optional<uint32_t> {
    if (from + digits > text.size()) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t index = from; index < from + digits; ++index) {
      const char digit = text[index];
      const char lower = static_cast<char>(digit | 0x20);
      if (digit >= '0' && digit <= '9') {
        value = value * 16 + static_cast<uint32_t>(digit - '0');
      } else if (lower >= 'a' && lower <= 'f') {
        value = value * 16 + static_cast<uint32_t>(lower - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  };
  auto utf8Length = [](uint32_t codePoint) -> std::size_t {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  };
  std::size_t count = 0;
  while (at < text.size()) {
    // A backslash that ends a line of a multi-line basic string takes the
    // line break and the blanks after it away: it gives nothing to count.
    if (quote == '"' && multiLine && text[at] == '\\') {
      std::size_t blanks = at + 1;
      while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
      if (blanks < text.size() && (text[blanks] == '\n' || text.substr(blanks, 2) == "\r\n")) {
        at = blanks;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
        continue;
      }
    }
    if (count >= decoded) break;
    if (quote != '"' || text[at] != '\\') {
      ++at;
      ++count;
      continue;
    }
    if (at + 1 >= text.size()) return text.size();
    const char kind = text[at + 1];
    std::size_t rawLength = 2;
    std::size_t decodedLength = 1;
    if (kind == 'u' || kind == 'U') {
      const std::size_t digits = kind == 'u' ? 4 : 8;
      const std::optional<uint32_t> codePoint = hexValue(at + 2, digits);
      rawLength = 2 + digits;
      decodedLength = codePoint ? utf8Length(*codePoint) : 1;
      // A pair of escaped UTF-16 halves is one character of four bytes.
      if (codePoint && *codePoint >= 0xD800 && *codePoint <= 0xDBFF && text.substr(at + 6, 2) == "\\u") {
        const std::optional<uint32_t> low = hexValue(at + 8, 4);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          rawLength = 12;
          decodedLength = 4;
        }
      }
    }
    if (count + decodedLength > decoded) break;
    at += rawLength;
    count += decodedLength;
  }
  return std::min(at, text.size());
}

namespace {

// Where a byte offset of the file's text is, counted on from a place known to
// be at `from`.
SourceLocation locationAfter(std::string_view text, std::size_t from, SourceLocation fromLocation, std::size_t offset) {
  const std::string_view between = text.substr(from, offset - from);
  const std::size_t lastFeed = between.rfind('\n');
  if (lastFeed == std::string_view::npos) {
    return {fromLocation.line, fromLocation.column + static_cast<int64_t>(graphemeCount(between))};
  }
  const auto feeds = static_cast<int64_t>(std::count(between.begin(), between.end(), '\n'));
  return {fromLocation.line + feeds, 1 + static_cast<int64_t>(graphemeCount(between.substr(lastFeed + 1)))};
}

// The byte offset of a location a parser gave (lines and grapheme columns).
std::size_t offsetOf(std::string_view text, SourceLocation location) {
  std::size_t lineStart = 0;
  for (int64_t line = 1; line < location.line; ++line) {
    const std::size_t feed = text.find('\n', lineStart);
    if (feed == std::string_view::npos) return text.size();
    lineStart = feed + 1;
  }
  const auto columns = static_cast<std::size_t>(std::max<int64_t>(location.column - 1, 0));
  return lineStart + graphemePrefix(text.substr(lineStart), columns).size();
}

enum class Before { nothing, key, element };

// Every string of a tree matched as it reads once decoded. A member's value is
// matched after its key, and an element after the string element before it,
// written as JSON would write them ("key": "value" and "previous", "value")
// but without escapes, so that a pattern may look at what stands before the
// value; a match counts only where it starts in the value. Hits come in tree
// order, which is the order they are written except across TOML tables.
// Where a search ran out of time, if one did (the walk stops there).
std::optional<SourceLocation> decodedStringHits(const Regex& regex, const ParsedFile& file, const Node& root,
                                                std::vector<Hit>& hits) {
  const std::string_view text = file.file.contents;
  std::string unit;
  bool finished = true;
  std::optional<SourceLocation> stoppedAt;
  auto scan = [&](const Node& node, std::string_view before, Before kind) {
    const OptionalView<std::string_view> value = node.value.stringValue();
    if (!value || !finished) return;
    unit.assign("\"");
    if (kind != Before::nothing) unit.append(before).append(kind == Before::key ? "\": \"" : "\", \"");
    const std::size_t valueStart = unit.size();
    unit.append(*value).append("\"");
    const auto found = regex.find(unit, valueStart);
    if (!found) {
      finished = false;
      stoppedAt = node.location();
      return;
    }
    const std::optional<RegexMatch>& match = *found;
    if (!match || match->begin >= valueStart + value->size()) return;
    const SourceLocation start = node.location();
    const std::size_t startOffset = offsetOf(text, start);
    const std::size_t rawOffset = rawOffsetOfDecoded(text, startOffset, match->begin - valueStart);
    const std::string display = matchDisplay(std::string_view(unit).substr(match->begin, match->end - match->begin));
    hits.push_back(Hit{
        file.file.path, locationAfter(text, startOffset, start, rawOffset), {{"match", display}, {"value", display}}});
  };
  std::vector<const Node*> pending{&root};
  while (!pending.empty() && finished) {
    const Node* node = pending.back();
    pending.pop_back();
    if (auto members = node->value.objectMembers()) {
      for (const Member& member : *members) scan(member.value, member.key(), Before::key);
      for (auto member = members->rbegin(); member != members->rend(); ++member) pending.push_back(&member->value);
    } else if (auto elements = node->value.arrayElements()) {
      std::string_view previous;
      Before kind = Before::nothing;
      for (const Node& element : *elements) {
        scan(element, previous, kind);
        const OptionalView<std::string_view> said = element.value.stringValue();
        previous = said ? *said : std::string_view();
        kind = said ? Before::element : Before::nothing;
      }
      for (auto element = elements->rbegin(); element != elements->rend(); ++element) pending.push_back(&*element);
    }
  }
  return stoppedAt;
}

}  // namespace

std::vector<Hit> checkRegex(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  if (!params.pattern) return {};
  const auto regex = Regex::compile(*params.pattern, params.caseInsensitive.value_or(false));
  if (!regex) return {};
  const bool onlyTracked = params.onlyGitTracked.value_or(false);
  const bool skipTracked = params.skipGitTracked.value_or(false);
  const bool decodedStrings = params.decodedStrings.value_or(false);
  const bool skipCode = params.skipCode.value_or(false);
  const std::optional<Selector> select = params.select ? checker.selectSelector() : std::nullopt;

  std::vector<Hit> hits;
  std::vector<Hit> fileHits;
  // The files that gave hits, each with where its hits start: git is asked
  // only about these, and about all of them at once.
  std::vector<std::pair<const ParsedFile*, std::size_t>> filesWithHits;
  for (const ParsedFile* file : selected) {
    const std::size_t start = hits.size();
    if (!params.select) {
      const Node* tree = decodedStrings && file->result ? file->result->tree() : nullptr;
      if (tree != nullptr) {
        fileHits.clear();
        const std::optional<SourceLocation> stoppedAt = decodedStringHits(*regex, *file, *tree, fileHits);
        keepFirstPerLine(fileHits, hits);
        if (stoppedAt) hits.push_back(unfinishedHit(*file, *stoppedAt));
      } else {
        const auto skipped =
            skipCode ? markdownCode(file->file.contents) : std::vector<std::pair<std::size_t, std::size_t>>{};
        wholeTextHits(*regex, *file, skipped, hits);
      }
    } else {
      // One hit per value at most: the first match is all that shows.
      fileHits.clear();
      std::optional<SourceLocation> stoppedAt;
      for (const Selector::Match& target : Checker::targets(*file, select)) {
        std::optional<std::string_view> text = target.node->value.stringValue();
        if (!text) continue;
        const auto found = regex->find(*text);
        if (!found) {
          stoppedAt = target.node->location();
          break;
        }
        const std::optional<RegexMatch>& match = *found;
        if (!match) continue;
        fileHits.push_back(Hit{file->file.path,
                               target.node->location(),
                               {{"match", matchDisplay(text->substr(match->begin, match->end - match->begin))},
                                {"value", std::string(*text)},
                                {"key", displayPath(target.path)}}});
      }
      keepFirstPerLine(fileHits, hits);
      if (stoppedAt) hits.push_back(unfinishedHit(*file, *stoppedAt));
    }
    if (hits.size() > start) filesWithHits.emplace_back(file, start);
  }
  if (!onlyTracked && !skipTracked) return hits;

  std::vector<std::string> paths;
  paths.reserve(filesWithHits.size());
  for (const auto& [file, start] : filesWithHits) paths.push_back(file->file.path);
  checker.context.facts->prepareGitStatus(paths, false);
  std::vector<Hit> kept;
  for (std::size_t index = 0; index < filesWithHits.size(); ++index) {
    const auto& [file, start] = filesWithHits[index];
    const std::size_t end = index + 1 < filesWithHits.size() ? filesWithHits[index + 1].second : hits.size();
    const bool tracked = checker.context.facts->gitStatus(file->file.path).kind == GitFileStatus::Kind::tracked;
    if ((onlyTracked && !tracked) || (skipTracked && tracked)) continue;
    std::move(hits.begin() + static_cast<std::ptrdiff_t>(start), hits.begin() + static_cast<std::ptrdiff_t>(end),
              std::back_inserter(kept));
  }
  return kept;
}

}  // namespace lanternwick
