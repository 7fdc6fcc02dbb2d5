/*
 * Works out what one worktree's row shows from its scan record, an optional pull-request lookup
 * and the current time. presentWorktreeRow picks a single status chip, adds the branch and its
 * distance from the base, and leaves the lookup to pullRequestLine, which gives a line or nothing.
 */
#include "Lanternwick/Model/Worktrees/WorktreeRowPresenter.hpp"

#include "Lanternwick/Model/Seams.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/RelativeDate.hpp"

namespace lanternwick {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes ASCII letters only, so the result doesn't depend on the locale and the bytes of other
// UTF-8 characters stay whole.
std::string lowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::optional<WorktreeRowLook::PullRequestLine> pullRequestLine(const std::optional<PullRequestLookup>& lookup) {
  using Line = WorktreeRowLook::PullRequestLine;
  // No lookup yet means no line at all, unlike a lookup that found nothing, which says so.
  if (!lookup) return std::nullopt;
  Line line;
  switch (lookup->kind) {
    case PullRequestLookup::Kind::notFound:
      line.kind = Line::Kind::notFound;
      line.message = "No pull request";
      return line;
    case PullRequestLookup::Kind::unavailable:
      line.kind = Line::Kind::unavailable;
      line.message = displaySafeText(lookup->message);
      return line;
    case PullRequestLookup::Kind::found: break;
  }
  // gh's answer comes from the repository's host: an address that isn't a
  // web page (a "javascript:" or "file:" one) is no link, so nothing shows.
  if (!lookup->pullRequest || !isBrowserURL(lookup->pullRequest->url)) return std::nullopt;
  const PullRequest& found = *lookup->pullRequest;
  line.kind = Line::Kind::link;
  line.icon = lowercased(found.state) == "merged" ? Line::Icon::merged : Line::Icon::other;
  line.number = "#" + std::to_string(found.number);
  // The draft flag wins over the state: an "OPEN" draft reads "Draft: title". A missing flag
  // counts as not a draft and gives "Open: title".
  line.detail = (found.isDraft.value_or(false) ? std::string("Draft") : capitalizedWords(found.state)) + ": " +
                displaySafeText(found.title);
  line.url = found.url;
  return line;
}

}  // namespace

std::string capitalizedWords(std::string_view text) {
  std::string result(text);
  bool wordStart = true;
  for (char& c : result) {
    if (isLetter(c)) {
      if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!wordStart && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      wordStart = false;
    } else {
      // Only a blank starts a new word. Digits and punctuation end the start of one, so
      // "in-review" gives "In-review" and "2ND" gives "2nd".
      wordStart = c == ' ' || c == '\t' || c == '\n';
    }
  }
  return result;
}

WorktreeRowLook presentWorktreeRow(const WorktreeInfo& info, const std::optional<PullRequestLookup>& lookup, Date now,
                                   std::string_view localeID) {
  using Look = WorktreeRowLook;
  const WorktreeStatus& status = info.status;
  Look look;
  look.path = info.path;
  look.toolID = info.toolID;
  look.name = displaySafeText(info.name());
  // The first match wins, so the order of these branches is the chip's priority. A merged worktree
  // with 3 changed files shows its changes, not "Merged", and a broken one shows neither.
  if (status.isBroken && info.unlistedIn) {
    // The repository is there; only its record of this folder is gone.
    look.chipText = "Not listed by git";
    look.chipTone = Look::Tone::red;
  } else if (status.isBroken) {
    look.chipText = "Repository missing";
    look.chipTone = Look::Tone::red;
  } else if (status.changedFiles >= 1) {
    look.chipText = counted(status.changedFiles, "change", "changes");
    look.chipTone = Look::Tone::accent;
  } else if (status.hasCommitsOnNoBranch()) {
    // As Disk words it: cleaning it could lose those commits.
    look.chipText = "Commits on no branch";
    look.chipTone = Look::Tone::accent;
  } else if (status.isMerged) {
    look.chipText = "Merged";
    look.chipTone = Look::Tone::green;
  } else {
    look.chipText = "Clean";
    look.chipTone = Look::Tone::secondary;
  }
  look.branch = displaySafeText(status.branch.value_or("No branch (detached)"));
  // An unknown count and a count of zero both leave the text empty. With 2 behind and no known
  // base, the next text is "2 behind main".
  if (info.ahead && *info.ahead >= 1) look.aheadText = std::to_string(*info.ahead) + " ahead";
  if (info.behind && *info.behind >= 1)
    look.behindText = std::to_string(*info.behind) + " behind " + displaySafeText(info.base.value_or("main"));
  look.pullRequest = pullRequestLine(lookup);
  if (status.lastActivity) look.lastActivity = relativeDateText(*status.lastActivity, now, localeID);
  look.menu = {"Show in Folder", "Open in Terminal", "Copy Path"};
  look.openName = "Open " + look.name + ": Show in Folder, Open in Terminal, Copy Path";
  return look;
}

}  // namespace lanternwick
