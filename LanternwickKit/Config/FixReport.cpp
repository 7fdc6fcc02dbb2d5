#include "LanternwickKit/Config/FixReport.hpp"

#include "LanternwickKit/Config/LineDiff.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>

namespace lanternwick {

namespace {

// Words that make a key's value a secret, also inside longer keys ("apiKey",
// "x-auth-header"); "design" and "monkey" are masked too, which costs only a
// value the reader can look up.
constexpr std::array<std::string_view, 10> secretKeyWords = {
    "key", "token", "secret", "password", "passwd", "auth", "bearer", "credential", "cookie", "sig",
};

// Replaced in this order, each match by its first group and "…". The token
// prefixes are those the vendors publish: AI-provider secret keys, GitHub
// personal, OAuth and fine-grained tokens, Slack bot, user, app, refresh and
// legacy tokens, GitLab personal tokens, AWS access-key ids.
struct MaskPattern {
  std::string_view pattern;
  bool caseInsensitive;
};
constexpr std::array<MaskPattern, 4> maskPatterns = {{
    {R"((sk-|ghp_|gho_|github_pat_|xoxb-|xoxp-|xoxa-|xoxr-|xoxs-|glpat-|AKIA)[A-Za-z0-9_\-]{6,})", false},
    {R"((bearer\s+)[A-Za-z0-9._\-]{8,})", true},
    {R"(([?&](?:key|token|secret|apikey|api_key|access_token|sig|auth)=)[^&"'\s]+)", true},
    // The password of "scheme://user:password@host", up to the last "@"
    // before the path.
    {R"(([a-z][a-z0-9+.\-]*://[^\s/?#@:"']*:)[^\s/?#"']+(?=@))", true},
}};

const std::vector<Regex>& compiledMaskPatterns() {
  static const std::vector<Regex> compiled = [] {
    std::vector<Regex> regexes;
    for (const MaskPattern& mask : maskPatterns) {
      if (auto regex = Regex::compile(mask.pattern, mask.caseInsensitive)) regexes.push_back(std::move(*regex));
    }
    return regexes;
  }();
  return compiled;
}

std::string replacedByFirstGroup(const Regex& regex, std::string_view text) {
  std::vector<RegexMatch> matches = regex.allMatches(text);
  if (matches.empty()) return std::string(text);
  std::string result;
  std::size_t position = 0;
  for (const RegexMatch& match : matches) {
    result += text.substr(position, match.begin - position);
    if (!match.groups.empty() && match.groups[0]) {
      result += text.substr(match.groups[0]->first, match.groups[0]->second - match.groups[0]->first);
    }
    result += maskedSecret;
    position = match.end;
  }
  result += text.substr(position);
  return result;
}

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// White space within a line: spaces and tabs, never a line break.
std::string_view trimmedSpaces(std::string_view text) {
  auto spaceAt = [&](std::size_t offset, std::size_t& next) {
    next = offset;
    char32_t c = decodeUTF8(text, next);
    return isWhiteSpace(c) && !isLineBreak(c);
  };
  std::size_t start = 0;
  std::size_t next = 0;
  while (start < text.size() && spaceAt(start, next)) start = next;
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (!spaceAt(begin, next) || next != end) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::string_view trimmedQuotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

bool qualifiesAsKey(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t offset = 0; offset < key.size();) {
    char32_t c = decodeUTF8(key, offset);
    if (!isLetter(c) && !isNumber(c) && c != U'_' && c != U'-' && c != U'.') return false;
  }
  return true;
}

bool holdsLetterOrDigit(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    char32_t c = decodeUTF8(text, offset);
    if (isLetter(c) || isNumber(c)) return true;
  }
  return false;
}

// "key: value" whose key names a secret, masked whole; nothing otherwise.
std::optional<std::string> maskedKeyValue(std::string_view line) {
  std::size_t separator = line.find_first_of(":=");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string key = lowercased(trimmedQuotes(trimmedSpaces(line.substr(0, separator))));
  std::string_view value = line.substr(separator + 1);
  std::string_view trimmedValue = trimmedSpaces(value);
  if (!trimmedValue.empty() && (trimmedValue.front() == '{' || trimmedValue.front() == '[')) return std::nullopt;
  if (!qualifiesAsKey(key) || !holdsLetterOrDigit(value)) return std::nullopt;
  if (std::none_of(secretKeyWords.begin(), secretKeyWords.end(),
                   [&](std::string_view word) { return key.find(word) != std::string::npos; })) {
    return std::nullopt;
  }
  std::string masked(line.substr(0, separator + 1));
  masked += " \"";
  masked += maskedSecret;
  masked += '"';
  if (trimmedValue.ends_with(',')) masked += ',';
  return masked;
}

// Every line of a text masked on its own.
std::vector<std::string> maskedLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : LineDiff::splitLines(text)) lines.push_back(FixReport::maskSecrets(line));
  return lines;
}

void appendAll(std::vector<std::string>& lines, std::vector<std::string> more) {
  for (std::string& line : more) lines.push_back(std::move(line));
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += '\n';
    text += lines[index];
  }
  return text;
}

std::string severityWord(Severity severity) { return std::string(toText(severity)); }

}  // namespace

std::string FixReport::maskSecrets(std::string_view line) {
  if (auto masked = maskedKeyValue(line)) return *masked;
  std::string result(line);
  for (const Regex& regex : compiledMaskPatterns()) result = replacedByFirstGroup(regex, result);
  return result;
}

std::optional<std::string> FixReport::excerpt(std::string_view text, int64_t line, int64_t context) {
  const std::vector<std::string_view> lines = LineDiff::splitLines(text);
  const auto count = static_cast<int64_t>(lines.size());
  if (line < 1 || line > count) return std::nullopt;
  context = std::max<int64_t>(context, 0);
  const int64_t first = std::max<int64_t>(1, line - context);
  const int64_t last = std::min<int64_t>(line + context, count);
  const std::size_t width = std::to_string(last).size();
  std::string result;
  for (int64_t number = first; number <= last; ++number) {
    if (number > first) result += '\n';
    result += number == line ? '>' : ' ';
    result += ' ';
    std::string digits = std::to_string(number);
    result.append(width - digits.size(), ' ');
    result += digits;
    result += " | ";
    result += maskSecrets(lines[static_cast<std::size_t>(number - 1)]);
  }
  return result;
}

std::string FixReport::fenceLanguage(std::string_view path) {
  std::string_view name = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "";
  const std::string extension = lowercased(name.substr(dot + 1));
  if (extension == "json") return "json";
  if (extension == "toml") return "toml";
  if (extension == "yaml" || extension == "yml") return "yaml";
  if (extension == "md" || extension == "mdc") return "markdown";
  if (extension == "sh") return "sh";
  return "";
}

std::string FixReport::render(const std::vector<Finding>& findings, const std::map<std::string, std::string>& fileTexts,
                              const std::map<std::string, SemVer>& installedVersions,
                              const std::optional<std::string>& packVersion, const ToolName& toolName) const {
  if (findings.empty()) return "";
  const Finding& first = findings.front();
  const std::size_t count = findings.size();

  std::vector<std::string> tools;
  for (const Finding& finding : findings) {
    if (std::find(tools.begin(), tools.end(), finding.tool) == tools.end()) tools.push_back(finding.tool);
  }
  std::vector<std::string> toolNames;
  std::vector<std::string> installed;
  for (const std::string& tool : tools) {
    toolNames.push_back(toolName(tool));
    std::vector<std::string> ids;
    if (tool == "any") {
      for (const auto& [id, version] : installedVersions) ids.push_back(id);
    } else {
      ids.push_back(tool);
    }
    for (const std::string& id : ids) {
      auto version = installedVersions.find(id);
      if (version != installedVersions.end()) installed.push_back(toolName(id) + " " + version->second.description());
    }
  }
  auto joined = [](const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
      if (index > 0) text += separator;
      text += parts[index];
    }
    return text;
  };
  std::vector<std::string> headerParts = {"Severity: " + severityWord(first.severity),
                                          "Tool: " + joined(toolNames, ", ")};
  if (!installed.empty()) headerParts.push_back("Installed: " + joined(installed, ", "));

  std::vector<std::string> lines = {"## " + first.title, "", joined(headerParts, ". ") + ".", ""};
  lines.push_back(count == 1 ? "### Where" : "### Where (" + std::to_string(count) + " places)");
  lines.push_back("");
  for (std::size_t index = 0; index < count; ++index) {
    const Finding& finding = findings[index];
    std::string place = count == 1 ? "" : std::to_string(index + 1) + ". ";
    lines.push_back(place + "`" + finding.path + "`, line " + std::to_string(finding.line));
    lines.push_back("");
    appendAll(lines, maskedLines(finding.message));
    if (finding.changedIn) {
      lines.push_back("");
      lines.push_back("This changed in " + toolName(finding.tool) + " " + *finding.changedIn + ".");
    }
    if (auto text = fileTexts.find(finding.path); text != fileTexts.end()) {
      if (auto shown = excerpt(text->second, finding.line, contextLines)) {
        lines.push_back("");
        lines.push_back("```" + fenceLanguage(finding.path));
        lines.push_back(std::move(*shown));
        lines.push_back("```");
      }
    }
    lines.push_back("");
  }
  lines.push_back("### How to fix it");
  lines.push_back("");
  appendAll(lines, maskedLines(first.fix));
  if (first.source) {
    lines.push_back("");
    lines.push_back("Source: " + *first.source);
  }
  lines.push_back("");
  std::string closing = "Found by Lanternwick, rule `" + first.ruleID + "`";
  if (packVersion) closing += ", rule pack " + *packVersion;
  closing += ". Secret-looking values in the lines above are masked.";
  lines.push_back(std::move(closing));
  return joinedLines(lines);
}

}  // namespace lanternwick
