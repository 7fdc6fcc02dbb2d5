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

#include <array>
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

  // One line with secret-looking values replaced by "…", by the masker
  // every shown text goes through (`maskSecretLine`).
  static std::string maskSecrets(std::string_view line);

  // Lines `line` ± `context` of the text, numbered, the finding's line
  // marked with ">", each masked (a secret flag at the end of a line masks
  // the next line's first quoted word); nothing when the line is not in the
  // text. With `secretColumn`, the finding is about a secret at that column
  // of its line (1-based, in characters), and the word there is masked by
  // its place whatever it looks like.
  static std::optional<std::string> excerpt(std::string_view text, int64_t line, int64_t context,
                                            std::optional<int64_t> secretColumn = std::nullopt);

  // The line with the word that starts at `column` (1-based, in characters)
  // replaced by "…"; the line itself when no word of at least
  // `shortestSecret` bytes starts there.
  static std::string maskedSpan(std::string_view line, int64_t column);
  static constexpr std::size_t shortestSecret = 8;

  // Rule ids holding one of these report a secret at their location.
  static constexpr std::array<std::string_view, 4> secretRuleWords = {"secret", "token", "credential", "password"};

  // The code fence's language word for a path ("json", "toml", "yaml",
  // "markdown", "sh"), or empty.
  static std::string fenceLanguage(std::string_view path);
};

}  // namespace lanternwick
