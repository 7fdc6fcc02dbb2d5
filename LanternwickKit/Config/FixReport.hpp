#pragma once

// The Markdown write-up of one rule's findings, for pasting into an agent's
// chat: what is wrong, where (with a numbered excerpt of each file around the
// line), which tool versions are installed, how to fix it and where the rule
// comes from.
//
// Everything taken from the user's files is passed through `maskSecrets`
// first: the excerpts, and the message and fix lines, which quote values
// from those files. A value that only looks like a secret is masked too; the
// write-up is for reading, never for copying configuration back.
//
// A plain value; it reads no files, keeps no state and never fails.

#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/Version/SemVer.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct FixReport {
  int64_t contextLines = 3;  // lines shown before and after a finding's line

  using ToolName = std::function<std::string(const std::string& toolID)>;

  // The write-up; empty text for no findings. The first finding stands for
  // the group (its title, severity, fix and source).
  std::string render(const std::vector<Finding>& findings, const std::map<std::string, std::string>& fileTexts,
                     const std::map<std::string, SemVer>& installedVersions,
                     const std::optional<std::string>& packVersion, const ToolName& toolName) const;

  // One line with secret-looking values replaced by "…": the value of a
  // "key: value" or "key = value" whose key names a secret, well-known token
  // prefixes, bearer tokens, secret query parameters and the password of an
  // address's user part.
  static std::string maskSecrets(std::string_view line);

  // Lines `line` ± `context` of the text, numbered, the finding's line
  // marked with ">", each masked; nothing when the line is not in the text.
  static std::optional<std::string> excerpt(std::string_view text, int64_t line, int64_t context);

  // The code fence's language word for a path ("json", "toml", "yaml",
  // "markdown", "sh"), or empty.
  static std::string fenceLanguage(std::string_view path);
};

}  // namespace lanternwick
