#pragma once

// File globs as the rule pack writes them ("~/.claude/**/*.md", "*.{json,jsonc}",
// "/etc/[!.]*"), matched against absolute paths with "/" as the separator,
// case-sensitively. A glob is translated once into an anchored regular
// expression; a leading "~" stands for the home folder, which a matcher fills in.
// Compile a glob and its matcher once and reuse them for every path.
//
// The expression is what a glob means. Beside it a glob keeps a native form, a
// few pieces matched without backtracking, that decides exactly what the
// expression decides for the globs and paths it knows it covers (almost all)
// in a fraction of the time; for anything else the expression decides.

#include "RuleEngine/Text/Regex.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct GlobError {
  std::string pattern;

  bool operator==(const GlobError&) const = default;

  // "Invalid file glob \"a[bc\""
  std::string message() const { return "Invalid file glob \"" + pattern + "\""; }
};

class Glob {
 public:
  // Stands for the home folder in a translated source: NUL, "HOME", NUL, which
  // no real path holds and the translation never escapes.
  static constexpr std::string_view homeToken{"\0HOME\0", 6};

  // The native form of a glob (defined in Glob.cpp), for one home folder once a
  // matcher holds it.
  struct NativeForm;

  // A compiled, shareable expression for one home folder, with its native form
  // when the glob and the home folder have one. A matcher without an
  // expression (its home folder made the source invalid) matches nothing.
  class Matcher {
   public:
    Matcher() = default;
    explicit Matcher(std::optional<Regex> regex, std::shared_ptr<const NativeForm> native = nullptr)
        : regex_(std::move(regex)), native_(std::move(native)) {}

    // True when the expression, anchored at the start, spans the whole path.
    bool matches(std::string_view path) const;

    // The native form's answer; absent when there is none or it can't be sure
    // of this path (not valid UTF-8, ending in a line break), where the
    // expression must decide.
    std::optional<bool> matchesNatively(std::string_view path) const;

    // The expression's answer alone, never the native form's.
    bool matchesByExpression(std::string_view path) const;

    const std::optional<Regex>& regex() const { return regex_; }

   private:
    std::optional<Regex> regex_;
    std::shared_ptr<const NativeForm> native_;
  };

  // Translates the pattern and checks that the result compiles.
  [[nodiscard]] static std::expected<Glob, GlobError> compile(std::string_view pattern);

  // The anchored regular-expression source of a pattern, holding `homeToken`
  // where the pattern began with "~"; fails for an unclosed "[" or "{".
  [[nodiscard]] static std::expected<std::string, GlobError> regexSource(std::string_view pattern);

  // The matcher for a home folder (an absolute path, with or without a final "/").
  Matcher matcher(std::string_view homeFolder) const;

  const std::string& pattern() const { return pattern_; }
  const std::string& regexSource() const { return regexSource_; }

  friend bool operator==(const Glob& a, const Glob& b) {
    return a.pattern_ == b.pattern_ && a.regexSource_ == b.regexSource_;
  }

 private:
  Glob(std::string pattern, std::string regexSource, std::optional<Regex> homeless,
       std::shared_ptr<const NativeForm> native)
      : pattern_(std::move(pattern)),
        regexSource_(std::move(regexSource)),
        homeless_(std::move(homeless)),
        native_(std::move(native)) {}

  std::string pattern_;
  std::string regexSource_;
  // The compiled source when it holds no home token: every matcher shares it.
  std::optional<Regex> homeless_;
  // The native form, with a place for the home folder where the pattern began
  // with "~"; null when the glob has none.
  std::shared_ptr<const NativeForm> native_;
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::Glob> {
  std::size_t operator()(const lanternwick::Glob& glob) const noexcept {
    const std::size_t seed = std::hash<std::string>{}(glob.pattern());
    return seed ^ (std::hash<std::string>{}(glob.regexSource()) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};
