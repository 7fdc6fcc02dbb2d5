/*
 * Renders findings for GitHub Actions in two independent forms. annotation() builds one workflow
 * command from a severity word, a path relative to the root and escaped texts; summary() counts
 * severities and lays the same findings out as a Markdown table. The two need different escaping:
 * percent codes keep a command on one line, while cellText() keeps a table cell within its row.
 */
#include "LanternwickKit/Config/GitHubReport.hpp"

namespace lanternwick::GitHubReport {

namespace {

// There is no default label, so a compiler can warn when a severity is added; the return after the
// switch covers a value outside the enumerators.
std::string_view annotationLevel(Severity severity) {
  switch (severity) {
    case Severity::error: return "error";
    case Severity::warning: return "warning";
    case Severity::info: return "notice";
  }
  return "notice";
}

std::string_view tableLabel(Severity severity) {
  switch (severity) {
    case Severity::error: return "Error";
    case Severity::warning: return "Warning";
    case Severity::info: return "Note";
  }
  return "Note";
}

// The character after the root must be "/": with root /w/app, /w/app/a.json becomes a.json, but
// /w/apple/a.json stays whole. A root passed with a trailing slash matches nothing here, so paths
// stay full.
std::string relativePath(std::string_view path, std::string_view root) {
  if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
    return std::string(path.substr(root.size() + 1));
  }
  return std::string(path);
}

// A table cell stays one cell on one row.
std::string cellText(std::string_view text) {
  std::string cell;
  for (char c : text) {
    if (c == '|') {
      cell += "\\|";
    } else if (c == '\n') {
      cell += ' ';
    } else {
      cell += c;
    }
  }
  return cell;
}

std::string counted(int64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace

// One pass over the input, so a "%" that an escape brings in is not escaped again: "50%" and a
// line feed give "50%25%0A".
std::string escapedMessage(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '%') {
      escaped += "%25";
    } else if (c == '\r') {
      escaped += "%0D";
    } else if (c == '\n') {
      escaped += "%0A";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The message escapes must come first: "a:1%" becomes "a:1%25", then "a%3A1%25". The other way
// round, the "%" of "%3A" would itself turn into "%25".
std::string escapedProperty(std::string_view text) {
  std::string escaped;
  for (char c : escapedMessage(text)) {
    if (c == ':') {
      escaped += "%3A";
    } else if (c == ',') {
      escaped += "%2C";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string annotation(const Finding& finding, std::string_view root) {
  std::string line = "::" + std::string(annotationLevel(finding.severity)) + " ";
  line += "file=" + escapedProperty(relativePath(finding.path, root));
  line += ",line=" + std::to_string(finding.line);
  line += ",col=" + std::to_string(finding.column);
  line += ",title=" + escapedProperty(finding.title);
  // The blank line before "Fix:" is joined on before escaping, so it travels as "%0A%0A" and the
  // command stays one line.
  line += "::" + escapedMessage(finding.message + "\n\nFix: " + finding.fix);
  return line;
}

std::vector<std::string> annotations(const std::vector<Finding>& findings, std::string_view root) {
  std::vector<std::string> lines;
  lines.reserve(findings.size());
  for (const Finding& finding : findings) lines.push_back(annotation(finding, root));
  return lines;
}

std::string summary(const std::vector<Finding>& findings, std::string_view root, std::string_view packVersion,
                    int64_t filesChecked) {
  int64_t errors = 0;
  int64_t warnings = 0;
  for (const Finding& finding : findings) {
    if (finding.severity == Severity::error) ++errors;
    if (finding.severity == Severity::warning) ++warnings;
  }
  // Taken as the remainder, so the three counts add up to the number of findings.
  const int64_t notes = static_cast<int64_t>(findings.size()) - errors - warnings;

  std::string text = "## Lanternwick config check\n\n";
  text += "Checked " + counted(filesChecked, "agent config file", "agent config files") + " with rule pack " +
          std::string(packVersion) + ": ";
  text += counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings") + ", and " +
          counted(notes, "note", "notes") + ".\n";
  if (findings.empty()) return text + "\nNo problems found.\n";
  text += "\n| | File | Problem | Fix |\n| --- | --- | --- | --- |\n";
  for (const Finding& finding : findings) {
    text += "| " + std::string(tableLabel(finding.severity)) + " | `" + relativePath(finding.path, root) + ":" +
            std::to_string(finding.line) + "` | " + cellText(finding.message) + " | " + cellText(finding.fix) + " |\n";
  }
  return text;
}

}  // namespace lanternwick::GitHubReport
