#pragma once

// A configuration check's findings as text for a GitHub Actions run: one
// workflow-command annotation line per finding, pointing at its file, line
// and column, and a Markdown summary with the counts and a table of the
// findings. Pure text operations; paths under the root are shown relative
// to it.

#include "RuleEngine/RulePack/Finding.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick::GitHubReport {

// "::error file=a.json,line=3,col=5,title=…::message%0A%0AFix: …"; info
// findings are written as notices.
std::string annotation(const Finding& finding, std::string_view root);
std::vector<std::string> annotations(const std::vector<Finding>& findings, std::string_view root);

std::string summary(const std::vector<Finding>& findings, std::string_view root, std::string_view packVersion,
                    int64_t filesChecked);

// The workflow-command escapes: "%", carriage return and line feed in a
// message; those and ":" and "," in a property value.
std::string escapedMessage(std::string_view text);
std::string escapedProperty(std::string_view text);

}  // namespace lanternwick::GitHubReport
