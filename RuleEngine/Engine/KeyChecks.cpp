#include "RuleEngine/Engine/KeyChecks.hpp"

#include "RuleEngine/Engine/RuleEngine.hpp"
#include "RuleEngine/RulePack/Schema.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <cstring>
#include <iterator>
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
  // A Markdown file without front matter breaks only a schema that demands one.
  const bool demandsFrontMatter = (schema.required && !schema.required->empty()) ||
                                  (schema.type && schema.type->size() == 1 && schema.type->front() == "object");

  std::vector<Hit> hits;
  for (const ParsedFile* file : selected) {
    if (!file->result) continue;
    const MarkdownDocument* markdown = file->result->markdown();
    if (markdown != nullptr && !markdown->frontMatter) {
      if (demandsFrontMatter) {
        hits.push_back(Hit{file->file.path, SourceLocation{1, 1},
                           {{"detail", schema.message.value_or("The file has no front matter")}, {"key", ""}}});
      }
      continue;
    }
    for (const Selector::Match& target : Checker::targets(*file, select)) {
      for (SchemaValidator::Violation& violation : SchemaValidator::validate(*target.node, schema, target.path)) {
        hits.push_back(Hit{file->file.path, violation.location,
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
        hits.push_back(Hit{file->file.path, matchLocation(match),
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
        hits.push_back(Hit{file->file.path, member.keyLocation(),
                           {{"key", std::string(member.key())}, {"suggestion", suggestionFor(std::string(member.key()))}, {"tool", toolName}}});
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

// Every match of the pattern in the whole text, in order, thinned to the first
// on each line. The walk goes from match to match as a full search does (after
// an empty match one character further), and stops at a search that finds
// nothing or runs out of time, or once the rest of the text is one line that
// already has its hit.
void wholeTextHits(const Regex& regex, const ParsedFile& file, std::vector<Hit>& hits) {
  const std::string_view text = file.file.contents;
  const std::size_t lastFeed = text.rfind('\n');
  LineCounter counter(text);
  int64_t lastHitLine = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::optional<RegexMatch> match = regex.firstMatch(text, from);
    if (!match) break;
    const int64_t line = counter.lineAt(match->begin);
    if (line != lastHitLine) {
      const std::string display = matchDisplay(text.substr(match->begin, match->end - match->begin));
      hits.push_back(Hit{file.file.path, SourceLocation{line, counter.columnAt(match->begin)},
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

std::vector<Hit> checkRegex(const Checker& checker, const std::vector<const ParsedFile*>& selected) {
  const RuleParams& params = checker.params();
  if (!params.pattern) return {};
  const auto regex = Regex::compile(*params.pattern, params.caseInsensitive.value_or(false));
  if (!regex) return {};
  const bool onlyTracked = params.onlyGitTracked.value_or(false);
  const bool skipTracked = params.skipGitTracked.value_or(false);
  const std::optional<Selector> select = params.select ? checker.selectSelector() : std::nullopt;

  std::vector<Hit> hits;
  std::vector<Hit> fileHits;
  // The files that gave hits, each with where its hits start: git is asked
  // only about these, and about all of them at once.
  std::vector<std::pair<const ParsedFile*, std::size_t>> filesWithHits;
  for (const ParsedFile* file : selected) {
    const std::size_t start = hits.size();
    if (!params.select) {
      wholeTextHits(*regex, *file, hits);
    } else {
      // One hit per value at most: the first match is all that shows.
      fileHits.clear();
      for (const Selector::Match& target : Checker::targets(*file, select)) {
        std::optional<std::string_view> text = target.node->value.stringValue();
        if (!text) continue;
        const std::optional<RegexMatch> match = regex->firstMatch(*text);
        if (!match) continue;
        fileHits.push_back(Hit{file->file.path, target.node->location(),
                               {{"match", matchDisplay(text->substr(match->begin, match->end - match->begin))},
                                {"value", std::string(*text)},
                                {"key", displayPath(target.path)}}});
      }
      keepFirstPerLine(fileHits, hits);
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
