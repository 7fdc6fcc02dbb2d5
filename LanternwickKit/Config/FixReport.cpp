/*
 * Builds the Markdown write-up for a group of findings as a list of lines, joined with newlines at
 * the very end. The group's shared parts come from its first finding, while each finding adds its
 * own place, message and, when its file's text was handed in, a numbered excerpt. Message, fix and
 * excerpt text goes through the line masker as a run of lines, because a flag on one line can make
 * the next line's value a secret. For rules about secrets the excerpt first blanks the word at the
 * finding's column, so a value the masker wouldn't recognize is hidden too.
 */
#include "LanternwickKit/Config/FixReport.hpp"

#include "LanternwickKit/Config/LineDiff.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace lanternwick {

namespace {

// Every line of a text masked, a flag at the end of one line masking the
// first quoted word of the next.
std::vector<std::string> maskedLines(std::string_view text) {
  const std::vector<std::string_view> lines = LineDiff::splitLines(text);
  return maskSecretLines(lines);
}

// A finding about a secret points at it: its rule's id says so.
bool isAboutASecret(const Finding& finding) {
  // A plain, case-sensitive substring test: an id with "token" anywhere in it counts.
  return std::any_of(FixReport::secretRuleWords.begin(), FixReport::secretRuleWords.end(),
                     [&](std::string_view word) { return finding.ruleID.find(word) != std::string::npos; });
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

std::string FixReport::maskSecrets(std::string_view line) { return maskSecretLine(line); }

std::string FixReport::maskedSpan(std::string_view line, int64_t column) {
  if (column < 1) return std::string(line);
  // Columns count characters but the string is indexed by bytes, so the length of the prefix
  // before the column gives the byte offset. In `key = "abcdefghij"` column 8 gives offset 7, the
  // "a"; the run then ends at the closing quote, 10 bytes on, and the result is `key = "…"`.
  const std::size_t begin = graphemePrefix(line, static_cast<std::size_t>(column - 1)).size();
  if (begin >= line.size()) return std::string(line);
  // The secret runs to the first character that can't be part of a token:
  // white space, a quote, a comma, a bracket or brace.
  std::size_t end = begin;
  while (end < line.size() && std::string_view(" \t\r\n\"'`,;[]{}()<>").find(line[end]) == std::string_view::npos) {
    ++end;
  }
  // Shorter runs are a key or a word the finding points near, not a secret.
  if (end - begin < shortestSecret) return std::string(line);
  std::string masked(line.substr(0, begin));
  masked += maskedSecret;
  masked += line.substr(end);
  return masked;
}

std::optional<std::string> FixReport::excerpt(std::string_view text, int64_t line, int64_t context,
                                              std::optional<int64_t> secretColumn) {
  std::vector<std::string_view> lines = LineDiff::splitLines(text);
  const auto count = static_cast<int64_t>(lines.size());
  // Checked before any indexing: the text may have fewer lines than the finding's line number.
  if (line < 1 || line > count) return std::nullopt;
  context = std::max<int64_t>(context, 0);
  const int64_t first = std::max<int64_t>(1, line - context);
  const int64_t last = std::min<int64_t>(line + context, count);
  // The last number shown is the widest, so the padding below never goes under zero.
  const std::size_t width = std::to_string(last).size();
  // The line before the first shown is masked too, only for a flag at its
  // end that makes the first shown line's value a secret.
  const int64_t maskedFrom = std::max<int64_t>(1, first - 1);
  // Declared outside the block because `lines` holds views: the masked copy must live until the
  // masker has read it.
  std::string spanMasked;
  if (secretColumn) {
    spanMasked = maskedSpan(lines[static_cast<std::size_t>(line - 1)], *secretColumn);
    lines[static_cast<std::size_t>(line - 1)] = spanMasked;
  }
  const std::vector<std::string> masked = maskSecretLines(std::span(lines).subspan(
      static_cast<std::size_t>(maskedFrom - 1), static_cast<std::size_t>(last - maskedFrom + 1)));
  std::string result;
  for (int64_t number = first; number <= last; ++number) {
    if (number > first) result += '\n';
    result += number == line ? '>' : ' ';
    result += ' ';
    std::string digits = std::to_string(number);
    result.append(width - digits.size(), ' ');
    result += digits;
    result += " | ";
    result += masked[static_cast<std::size_t>(number - maskedFrom)];
  }
  return result;
}

std::string FixReport::fenceLanguage(std::string_view path) {
  // Only the last path component is searched for a dot, so a folder such as "conf.d" can't supply
  // the extension.
  std::string_view name =
      path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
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
  // Everything below relies on there being a first finding.
  if (findings.empty()) return "";
  const Finding& first = findings.front();
  const std::size_t count = findings.size();

  std::vector<std::string> tools;
  for (const Finding& finding : findings) {
    // Each tool is named once, in the order the findings first mention it.
    if (std::find(tools.begin(), tools.end(), finding.tool) == tools.end()) tools.push_back(finding.tool);
  }
  std::vector<std::string> toolNames;
  std::vector<std::string> installed;
  for (const std::string& tool : tools) {
    toolNames.push_back(toolName(tool));
    std::vector<std::string> ids;
    // A rule for "any" tool lists every version handed in, in order of tool id; otherwise a tool
    // without a known version is left out of the "Installed" part.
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
      // The column is passed on only for secret rules; for others it would hide an ordinary word
      // the reader needs to see.
      const std::optional<int64_t> secretColumn =
          isAboutASecret(finding) ? std::optional<int64_t>(finding.column) : std::nullopt;
      // A line outside the text gives no excerpt, and the place is then listed without a code
      // block.
      if (auto shown = excerpt(text->second, finding.line, contextLines, secretColumn)) {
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
