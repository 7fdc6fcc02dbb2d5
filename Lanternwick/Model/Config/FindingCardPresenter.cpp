/*
 * Works out the texts and states of a finding card from its group of findings. presentFindingCard
 * makes the header and the collapse toggle, presentFindingInstance one listed place, and
 * presentFixBox the buttons, counting what can be fixed through fixableOf. The first finding
 * speaks for the whole group: its title, severity and source stand for the card. openableSource
 * decides which addresses become links.
 */
#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"

#include "Lanternwick/Model/Seams.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>

namespace lanternwick {

SeverityLook severityLook(Severity severity) {
  switch (severity) {
    case Severity::error: return {"xmark.octagon.fill", SeverityLook::Tone::red, "error", "Error"};
    case Severity::warning: return {"exclamationmark.triangle.fill", SeverityLook::Tone::accent, "warning", "Warning"};
    case Severity::info: return {"info.circle.fill", SeverityLook::Tone::blue, "info", "Note"};
  }
  // A value no case names is shown as an error, the most serious look.
  return {"xmark.octagon.fill", SeverityLook::Tone::red, "error", "Error"};
}

FindingCardLook presentFindingCard(const std::vector<Finding>& findings, std::size_t collapsedCount, bool showAll) {
  FindingCardLook look;
  // front() on an empty vector is undefined, so an empty group returns the default look first.
  if (findings.empty()) return look;
  const Finding& first = findings.front();
  look.severity = severityLook(first.severity);
  look.title = first.title;
  // The linear search keeps the tools in order of first appearance, which a sorted set would lose.
  for (const Finding& finding : findings)
    if (std::ranges::find(look.toolIDs, finding.tool) == look.toolIDs.end()) look.toolIDs.push_back(finding.tool);
  look.placesBadge = findings.size() == 1 ? "1 place" : std::to_string(findings.size()) + " places";
  const bool collapses = findings.size() > collapsedCount;
  // With 5 findings and a collapsedCount of 3, this lists 3 and the toggle says "Show 2 more";
  // with showAll it lists 5 and says "Show fewer". With 3 findings all are listed, showAll changes
  // nothing and there is no toggle.
  look.listedCount = collapses && !showAll ? collapsedCount : findings.size();
  if (collapses)
    look.toggleTitle = showAll ? "Show fewer" : "Show " + std::to_string(findings.size() - collapsedCount) + " more";
  look.spokenHeader = look.severity.spokenLabel + ", " + look.title + ", " + look.placesBadge;
  return look;
}

FindingInstanceLook presentFindingInstance(const Finding& finding, const std::string& home,
                                           const std::string& toolName) {
  FindingInstanceLook look;
  look.place = displaySafePath(finding.path, home);
  look.lineText = ":" + std::to_string(finding.line);
  // The home folder is looked for in the raw message, before displaySafeText can change any of its
  // characters.
  look.message = displaySafeText(shortenedHome(finding.message, home));
  if (finding.changedIn) look.changedIn = "Changed in " + toolName + " " + *finding.changedIn;
  look.openHelp = "Open in your editor at line " + std::to_string(finding.line);
  look.revealName = "Show " + look.place + " in Folder";
  return look;
}

// Matches by finding id, so ids in the set that belong to other groups have no effect.
std::vector<Finding> fixableOf(const std::vector<Finding>& findings, const std::set<std::string>& fixableIDs) {
  std::vector<Finding> fixable;
  for (const Finding& finding : findings)
    if (fixableIDs.contains(finding.id())) fixable.push_back(finding);
  return fixable;
}

FixBoxLook presentFixBox(const std::vector<Finding>& findings, const std::set<std::string>& fixableIDs, bool fixing,
                         bool copied) {
  FixBoxLook look;
  const std::size_t fixable = fixableOf(findings, fixableIDs).size();
  if (fixable > 0) {
    // A running fix outranks the count, but only in a group with something to fix; otherwise the
    // title stays unset.
    look.fixTitle = fixing         ? std::string("Fixing\u2026")
                    : fixable == 1 ? std::string("Fix it")
                                   : "Fix all " + std::to_string(fixable);
  }
  // Depends on the running fix alone; whether there is a fix button at all is told by fixTitle.
  look.fixEnabled = !fixing;
  look.copyTitle = copied ? "Copied" : "Copy fix";
  look.copySymbol = copied ? "checkmark" : "doc.on.doc";
  if (!findings.empty()) look.sourceURL = openableSource(findings.front().source);
  // A screen reader hears each button with the problem it is for, as every
  // card has the same buttons.
  const std::string about = findings.empty() ? std::string() : ": " + displaySafeText(findings.front().title);
  look.fixName = look.fixTitle.value_or("") + about;
  look.copyName = look.copyTitle + about;
  look.openName = "Open in editor" + about;
  look.sourceName = "Open the rule's source" + about;
  return look;
}

// An absent source and a refused one both come back as none, so callers need only one test before
// offering a link.
std::optional<std::string> openableSource(const std::optional<std::string>& source) {
  if (!source || !isBrowserURL(*source)) return std::nullopt;
  return source;
}

}  // namespace lanternwick
