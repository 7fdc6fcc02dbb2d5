#pragma once

// Regular expressions in ICU syntax, the syntax the rule pack's patterns are
// written in. Patterns come from a downloaded pack, so every search runs under a
// time limit: a pattern that backtracks catastrophically ends with no match
// instead of hanging the check.
//
// A compiled `Regex` is immutable and shared: copy it freely, use it from any
// thread. All offsets are byte offsets into the UTF-8 text searched.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct RegexError {
  std::string message;
};

// One match: the byte range of the whole match and of each capture group
// (group 1 first; a group that took no part is absent).
struct RegexMatch {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;

  bool operator==(const RegexMatch&) const = default;
};

class Regex {
 public:
  // Fails with a message naming the pattern when it does not compile.
  [[nodiscard]] static std::expected<Regex, RegexError> compile(std::string_view pattern, bool caseInsensitive = false);

  // Escapes a text so that it matches itself literally.
  static std::string escape(std::string_view literal);

  // The first match at or after byte `from`; absent when none or on time-out.
  std::optional<RegexMatch> firstMatch(std::string_view text, std::size_t from = 0) const;

  // The same for a caller that must not read a time-out as "no match": a
  // search that ran out of time or stack is an error naming the pattern.
  [[nodiscard]] std::expected<std::optional<RegexMatch>, RegexError> find(std::string_view text,
                                                                          std::size_t from = 0) const;

  // Every non-overlapping match in order. A search that times out ends the list
  // with the matches found before it.
  std::vector<RegexMatch> allMatches(std::string_view text) const;

  // A match that starts at the first byte of the text (not necessarily the whole text).
  std::optional<RegexMatch> matchAtStart(std::string_view text) const;

  // True when the whole text matches.
  bool matchesWhole(std::string_view text) const;

  bool contains(std::string_view text) const { return firstMatch(text).has_value(); }

  // Whether the text holds a match, telling a search that ran out of time
  // apart from one that found nothing, for callers that must not read a
  // time-out as "no match".
  enum class SearchOutcome { found, notFound, timedOut };
  SearchOutcome search(std::string_view text) const;

  std::size_t groupCount() const;
  const std::string& pattern() const;
  bool isCaseInsensitive() const;

  // Match after match in one text, for a caller whose searches start at
  // places that never go back (a check walking a file's matches): where a
  // match may start is worked out once for the whole walk, so walking a text
  // costs one pass over it rather than one per match. The pattern and the
  // text must outlive the walk.
  class Walk {
   public:
    Walk(const Regex& regex, std::string_view text);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // As `Regex::find`, each search with a time limit of its own; `from` is
    // never less than the last search's.
    [[nodiscard]] std::expected<std::optional<RegexMatch>, RegexError> find(std::size_t from);

   private:
    struct State;
    std::unique_ptr<State> state_;
  };

  struct Compiled;

 private:
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// The limit, in ICU match-engine steps (roughly milliseconds), of one search.
inline constexpr int regexTimeLimitSteps = 1000;

}  // namespace lanternwick
