#pragma once

// What a finding card shows: the header of one rule's group, each place it
// was found, and the fix box's buttons, worked out from the group's findings
// and the model's state, so the widgets only draw it.

#include "RuleEngine/RulePack/Finding.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

// The look every config screen gives a severity.
struct SeverityLook {
  enum class Tone { red, accent, blue };
  std::string symbol;  // "xmark.octagon.fill" and so on
  Tone tone = Tone::red;
  std::string spokenLabel;  // "error", "warning", "info"
  std::string word;         // "Error", "Warning", "Note"
};
SeverityLook severityLook(Severity severity);

struct FindingCardLook {
  SeverityLook severity;
  std::string title;
  // The tools of the findings, each once, in order of first appearance.
  std::vector<std::string> toolIDs;
  std::string placesBadge;  // "1 place", "4 places"
  // How many places are listed now.
  std::size_t listedCount = 0;
  // "Show 2 more" / "Show fewer"; none when every place fits collapsed.
  std::optional<std::string> toggleTitle;
  // What the header reads as one element.
  std::string spokenHeader;
};

// `findings` is the group (never empty); `showAll` the card's own toggle.
FindingCardLook presentFindingCard(const std::vector<Finding>& findings, std::size_t collapsedCount, bool showAll);

struct FindingInstanceLook {
  std::string place;                     // the path, "~" for the home folder
  std::string lineText;                  // ":12"
  std::string message;                   // inline Markdown, home paths as "~/"
  std::optional<std::string> changedIn;  // "Changed in Codex 0.31.0"
  std::string openHelp;                  // "Open in your editor at line 12"
  std::string revealName;                // "Show ~/code/.mcp.json in Folder"
};

// `toolName` is the model's display name of a tool id.
FindingInstanceLook presentFindingInstance(const Finding& finding, const std::string& home,
                                           const std::string& toolName);

struct FixBoxLook {
  // The fix button's title; none when nothing of the group can be fixed.
  std::optional<std::string> fixTitle;
  bool fixEnabled = true;
  std::string copyTitle;   // "Copy fix" / "Copied"
  std::string copySymbol;  // "doc.on.doc" / "checkmark"
  // The "Source" link: only an http or https address.
  std::optional<std::string> sourceURL;
  // What a screen reader hears for each button: its title and the problem,
  // "Copy fix: MCP server command not found".
  std::string fixName;
  std::string copyName;
  std::string openName;
  std::string sourceName;
};

// The group's findings the model can fix, in the group's order.
std::vector<Finding> fixableOf(const std::vector<Finding>& findings, const std::set<std::string>& fixableIDs);

FixBoxLook presentFixBox(const std::vector<Finding>& findings, const std::set<std::string>& fixableIDs, bool fixing,
                         bool copied);

// An address from the pack or a config file that may be offered as a link:
// http or https only, since any other scheme reaches a handler that can run
// a program.
std::optional<std::string> openableSource(const std::optional<std::string>& source);

}  // namespace lanternwick
