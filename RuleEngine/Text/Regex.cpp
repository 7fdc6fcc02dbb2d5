#include "RuleEngine/Text/Regex.hpp"

#include "RuleEngine/Text/KeptValues.hpp"
#include "RuleEngine/Text/RequiredText.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <optional>

namespace lanternwick {

struct Regex::Compiled {
  std::string pattern;
  bool caseInsensitive = false;
  std::unique_ptr<icu::RegexPattern> icuPattern;
  std::size_t groupCount = 0;
  // What a text must contain to hold a match: a text without it is never searched.
  RequiredText required;
};

namespace {

// A UTF-8 UText over the searched text; its native indexes are byte offsets.
class UTF8Text {
 public:
  explicit UTF8Text(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) text_ = nullptr;
  }
  ~UTF8Text() {
    if (text_ != nullptr) utext_close(text_);
  }
  UTF8Text(const UTF8Text&) = delete;
  UTF8Text& operator=(const UTF8Text&) = delete;
  UText* get() const { return text_; }

 private:
  UText* text_ = nullptr;
};

// ICU counts its time limit per match operation. A search that tries a match
// at each place its required text allows makes one operation per place, so
// the places share one budget of the limit's steps: the callback runs at
// each step of every operation and stops the one that spends the last.
struct StepBudget {
  int32_t left = regexTimeLimitSteps;
};

UBool U_CALLCONV spendStep(const void* context, int32_t) {
  auto* budget = static_cast<StepBudget*>(const_cast<void*>(context));
  return --budget->left > 0;
}

class Search {
 public:
  Search(const Regex::Compiled& compiled, std::string_view text) : text_(text) {
    if (text_.get() == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(compiled.icuPattern->matcher(status));
    if (U_FAILURE(status)) {
      matcher_.reset();
      return;
    }
    matcher_->reset(text_.get());
    matcher_->setTimeLimit(regexTimeLimitSteps, status);
    matcher_->setMatchCallback(spendStep, &budget_, status);
    groupCount_ = compiled.groupCount;
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  bool ready() const { return matcher_ != nullptr; }
  // A new search of the same text, with the whole time limit again.
  void renewBudget() { budget_.left = regexTimeLimitSteps; }
  icu::RegexMatcher& matcher() { return *matcher_; }

  // Whether a character starts at the byte offset, as ICU reads the text (a
  // run of invalid bytes it reads as one U+FFFD has one start).
  bool startsCharacter(std::string_view text, std::size_t offset) {
    if (offset >= text.size() || static_cast<unsigned char>(text[offset]) < 0x80) return true;
    utext_setNativeIndex(text_.get(), static_cast<int64_t>(offset));
    return utext_getNativeIndex(text_.get()) == static_cast<int64_t>(offset);
  }

  RegexMatch current() {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.begin = static_cast<std::size_t>(matcher_->start64(status));
    match.end = static_cast<std::size_t>(matcher_->end64(status));
    match.groups.reserve(groupCount_);
    for (std::size_t group = 1; group <= groupCount_; ++group) {
      status = U_ZERO_ERROR;
      int64_t begin = matcher_->start64(static_cast<int32_t>(group), status);
      int64_t end = matcher_->end64(static_cast<int32_t>(group), status);
      if (U_FAILURE(status) || begin < 0) {
        match.groups.emplace_back(std::nullopt);
      } else {
        match.groups.emplace_back(std::pair{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
      }
    }
    return match;
  }

 private:
  UTF8Text text_;
  StepBudget budget_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
  std::size_t groupCount_ = 0;
};

}  // namespace

namespace {

// Every check compiles its rules' patterns and globs again; compiling is the
// costly part of a pattern's life, so the compiled forms are kept and shared
// by every thread (compiled patterns are immutable).
using CompiledPatterns = KeptValues<Regex::Compiled, 1024>;

CompiledPatterns& compiledPatterns() {
  static CompiledPatterns shared;
  return shared;
}

}  // namespace

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern, bool caseInsensitive) {
  std::string key = (caseInsensitive ? "i:" : "c:") + std::string(pattern);
  if (std::shared_ptr<const Compiled> known = compiledPatterns().find(key)) return Regex(std::move(known));
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  compiled->caseInsensitive = caseInsensitive;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  // Compiled from a UTF-16 copy, which the pattern object owns.
  const icu::UnicodeString patternText =
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  compiled->icuPattern.reset(
      icu::RegexPattern::compile(patternText, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
  if (U_FAILURE(status) || compiled->icuPattern == nullptr) {
    return std::unexpected(RegexError{"The pattern \"" + std::string(pattern) +
                                      "\" is not a valid regular expression (" + u_errorName(status) + ")."});
  }
  std::unique_ptr<icu::RegexMatcher> probe(compiled->icuPattern->matcher(status));
  if (U_FAILURE(status) || probe == nullptr) {
    return std::unexpected(RegexError{"The pattern \"" + std::string(pattern) + "\" could not be prepared."});
  }
  compiled->groupCount = static_cast<std::size_t>(probe->groupCount());
  compiled->required = RequiredText::of(pattern, caseInsensitive);
  compiledPatterns().keep(std::move(key), compiled);
  return Regex(std::move(compiled));
}

std::string Regex::escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() + 8);
  for (char c : literal) {
    switch (c) {
      case '\\':
      case '^':
      case '$':
      case '.':
      case '|':
      case '?':
      case '*':
      case '+':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
      case '-':
      case '#':
      case '&':
      case '~':
      case ' ':
        out.push_back('\\');
        out.push_back(c);
        break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::size_t from) const {
  auto found = find(text, from);
  return found ? std::move(*found) : std::nullopt;
}

std::expected<std::optional<RegexMatch>, RegexError> Regex::find(std::string_view text, std::size_t from) const {
  return Walk(*this, text).find(from);
}

struct Regex::Walk::State {
  const Compiled& compiled;
  std::string_view text;
  // Made by the first search that tries a match.
  std::optional<Search> search;
  // Worked out by the first search, from where it starts.
  bool looked = false;
  bool noMatch = false;
  std::optional<std::vector<RequiredText::Span>> starts;
  std::size_t nextSpan = 0;  // the first span a later search may still need
};

Regex::Walk::Walk(const Regex& regex, std::string_view text)
    : state_(std::make_unique<State>(*regex.compiled_, text)) {}

Regex::Walk::~Walk() = default;

std::expected<std::optional<RegexMatch>, RegexError> Regex::Walk::find(std::size_t from) {
  State& walk = *state_;
  const std::string_view text = walk.text;
  if (from > text.size()) return std::nullopt;
  if (!walk.looked) {
    walk.looked = true;
    walk.starts = walk.compiled.required.possibleStarts(text, from);
    // A text without the strings holds no match past `from` either; looked
    // for only by a walk that starts at the text's start, as it costs a pass.
    walk.noMatch = (walk.starts && walk.starts->empty()) ||
                   (!walk.starts && from == 0 && !walk.compiled.required.mayMatchIn(text));
  }
  if (walk.noMatch) return std::nullopt;
  const auto unfinished = [&](UErrorCode status) {
    return std::unexpected(RegexError{"The pattern \"" + walk.compiled.pattern + "\" could not finish its search (" +
                                      u_errorName(status) + ")."});
  };
  if (!walk.search) walk.search.emplace(walk.compiled, text);
  Search& search = *walk.search;
  if (!search.ready()) return unfinished(U_MEMORY_ALLOCATION_ERROR);
  search.renewBudget();
  icu::RegexMatcher& matcher = search.matcher();
  UErrorCode status = U_ZERO_ERROR;
  const auto searchFrom = [&](std::size_t position) -> std::expected<std::optional<RegexMatch>, RegexError> {
    status = U_ZERO_ERROR;
    const bool found = matcher.find(static_cast<int64_t>(position), status);
    if (U_FAILURE(status)) return unfinished(status);
    if (!found) return std::nullopt;
    return search.current();
  };
  if (!walk.starts) return searchFrom(from);
  // Only where a match can start is a match tried, in order, as a search
  // would try them: each try sees the whole text (look-arounds reach past
  // the region, and "^" holds only where a line starts).
  matcher.useTransparentBounds(true);
  matcher.useAnchoringBounds(false);
  const auto size = static_cast<int64_t>(text.size());
  const std::vector<RequiredText::Span>& spans = *walk.starts;
  for (; walk.nextSpan < spans.size(); ++walk.nextSpan) {
    const RequiredText::Span& span = spans[walk.nextSpan];
    for (std::size_t position = std::max(span.first, from); position <= span.last && position <= text.size();
         ++position) {
      if (!search.startsCharacter(text, position)) continue;
      status = U_ZERO_ERROR;
      matcher.region(static_cast<int64_t>(position), size, status);
      if (U_FAILURE(status)) return unfinished(status);
      const bool found = matcher.lookingAt(status);
      if (U_FAILURE(status)) {
        // A try that runs out of time or stack (a pattern that loops on an
        // empty match can, where a search wouldn't) hands over to the search.
        return searchFrom(position);
      }
      if (found) return search.current();
    }
  }
  return std::nullopt;
}

Regex::SearchOutcome Regex::search(std::string_view text) const {
  if (!compiled_->required.mayMatchIn(text)) return SearchOutcome::notFound;
  Search search(*compiled_, text);
  if (!search.ready()) return SearchOutcome::timedOut;
  UErrorCode status = U_ZERO_ERROR;
  const bool found = search.matcher().find(static_cast<int64_t>(0), status);
  // Out of time, or of the budget its tries share, or of stack.
  if (U_FAILURE(status)) return SearchOutcome::timedOut;
  return found && U_SUCCESS(status) ? SearchOutcome::found : SearchOutcome::notFound;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  if (!compiled_->required.mayMatchIn(text)) return matches;
  Search search(*compiled_, text);
  if (!search.ready()) return matches;
  UErrorCode status = U_ZERO_ERROR;
  while (search.matcher().find(status) && U_SUCCESS(status)) {
    matches.push_back(search.current());
  }
  return matches;
}

std::optional<RegexMatch> Regex::matchAtStart(std::string_view text) const {
  if (!compiled_->required.mayMatchIn(text)) return std::nullopt;
  Search search(*compiled_, text);
  if (!search.ready()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (!search.matcher().lookingAt(status) || U_FAILURE(status)) return std::nullopt;
  return search.current();
}

bool Regex::matchesWhole(std::string_view text) const {
  if (!compiled_->required.mayMatchIn(text)) return false;
  Search search(*compiled_, text);
  if (!search.ready()) return false;
  UErrorCode status = U_ZERO_ERROR;
  return search.matcher().matches(status) && U_SUCCESS(status);
}

std::size_t Regex::groupCount() const { return compiled_->groupCount; }
const std::string& Regex::pattern() const { return compiled_->pattern; }
bool Regex::isCaseInsensitive() const { return compiled_->caseInsensitive; }

}  // namespace lanternwick
