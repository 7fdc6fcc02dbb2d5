#include "RuleEngine/Document/Glob.hpp"

namespace lanternwick {

namespace {

// A NUL written by the pattern itself is spelled as an escape, so a pattern can
// never smuggle in a home token of its own.
void appendLiteral(std::string& out, char c) {
  if (c == '\0') {
    out += "\\x00";
    return;
  }
  out += Regex::escape(std::string_view(&c, 1));
}

std::string replacedAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    out.append(to);
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::expected<std::string, GlobError> Glob::regexSource(std::string_view pattern) {
  std::string out = "^";
  std::size_t index = 0;
  if (pattern.starts_with('~')) {
    out += homeToken;
    index = 1;
  } else if (!pattern.starts_with('/')) {
    // A relative glob may begin at any folder level.
    out += "(?:.*/)?";
  }
  const std::size_t start = index;
  std::size_t depth = 0;
  while (index < pattern.size()) {
    const char c = pattern[index];
    if (c == '*' && index + 1 < pattern.size() && pattern[index + 1] == '*') {
      const bool atFolderStart = index == start || pattern[index - 1] == '/';
      if (atFolderStart && index + 2 < pattern.size() && pattern[index + 2] == '/') {
        out += "(?:[^/]*/)*";  // any number of whole folders, none included
        index += 3;
      } else {
        out += ".*";
        index += 2;
      }
      continue;
    }
    switch (c) {
      case '*': out += "[^/]*"; break;
      case '?': out += "[^/]"; break;
      case '{':
        out += "(?:";
        ++depth;
        break;
      case '}':
        if (depth > 0) {
          out += ")";
          --depth;
        } else {
          appendLiteral(out, c);
        }
        break;
      case ',':
        if (depth > 0) {
          out += "|";
        } else {
          appendLiteral(out, c);
        }
        break;
      case '[': {
        const std::size_t close = pattern.find(']', index + 1);
        if (close == std::string_view::npos) return std::unexpected(GlobError{std::string(pattern)});
        std::string_view content = pattern.substr(index + 1, close - index - 1);
        out += "[";
        if (content.starts_with('!')) {
          out += "^";
          content.remove_prefix(1);
        }
        for (char member : content) {
          if (member == '\\') {
            out += "\\\\";
          } else if (member == '\0') {
            out += "\\x00";
          } else {
            out.push_back(member);
          }
        }
        out += "]";
        index = close;
        break;
      }
      default: appendLiteral(out, c);
    }
    ++index;
  }
  if (depth != 0) return std::unexpected(GlobError{std::string(pattern)});
  out += "$";
  return out;
}

std::expected<Glob, GlobError> Glob::compile(std::string_view pattern) {
  std::expected<std::string, GlobError> source = regexSource(pattern);
  if (!source) return std::unexpected(std::move(source.error()));
  const bool hasHome = source->find(homeToken) != std::string::npos;
  std::expected<Regex, RegexError> regex = Regex::compile(hasHome ? replacedAll(*source, homeToken, "") : *source);
  if (!regex) return std::unexpected(GlobError{std::string(pattern)});
  std::optional<Regex> homeless;
  if (!hasHome) homeless = std::move(*regex);
  return Glob(std::string(pattern), std::move(*source), std::move(homeless));
}

Glob::Matcher Glob::matcher(std::string_view homeFolder) const {
  if (homeless_) return Matcher(homeless_);
  if (homeFolder.ends_with('/')) homeFolder.remove_suffix(1);
  std::expected<Regex, RegexError> regex = Regex::compile(replacedAll(regexSource_, homeToken, Regex::escape(homeFolder)));
  if (!regex) return Matcher();
  return Matcher(std::move(*regex));
}

bool Glob::Matcher::matches(std::string_view path) const {
  if (!regex_) return false;
  // "$" also matches before a final line break, so the match must reach the
  // very end of the path.
  std::optional<RegexMatch> match = regex_->matchAtStart(path);
  return match && match->end == path.size();
}

}  // namespace lanternwick
