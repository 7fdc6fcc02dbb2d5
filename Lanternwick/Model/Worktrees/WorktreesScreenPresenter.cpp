/*
 * Turns the scanned worktrees, the stale records and the pull-request answers into one plain value
 * for the screen to draw, keeping no state between calls. presentWorktreesScreen settles the
 * header first and returns early while there is no list to show. For the list it passes the
 * worktrees to two helpers, one that counts the summary figures and one that groups and orders the
 * repository cards. Names are made fit for display last, after their raw form has served for
 * grouping and sorting.
 */
#include "Lanternwick/Model/Worktrees/WorktreesScreenPresenter.hpp"

#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <algorithm>
#include <set>

namespace lanternwick {
namespace {

using Look = WorktreesScreenLook;

// Changes ASCII letters alone, so the result does not hang on the locale and the bytes of other
// characters pass through as they are.
std::string lowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// Counts everything in one pass. A worktree with changed files stays out of the merged figure even
// when its branch is merged: with 2 merged worktrees, one of them holding 3 changed files, merged
// is 1.
std::vector<Look::Figure> figures(const std::vector<WorktreeInfo>& worktrees,
                                  const std::map<std::string, PullRequestLookup>& pullRequests) {
  const std::size_t total = worktrees.size();
  std::size_t outside = 0, withChanges = 0, merged = 0;
  bool agentMerged = false;
  for (const WorktreeInfo& info : worktrees) {
    if (!info.isAgentWorktree()) ++outside;
    if (info.status.changedFiles > 0) ++withChanges;
    if (info.status.isMerged && info.status.changedFiles <= 0) {
      ++merged;
      // One agent worktree among the merged ones is enough to choose the caption that points to
      // Disk.
      agentMerged = agentMerged || info.isAgentWorktree();
    }
  }
  std::vector<Look::Figure> figures;
  figures.push_back({"Worktrees", std::to_string(total),
                     outside == 0       ? std::string("Made by your agents")
                     : outside == total ? std::string("Outside agent folders")
                                        : std::to_string(outside) + " outside agent folders",
                     Look::Tone::neutral, "arrow.triangle.branch", Look::Ink::ink3, false});
  figures.push_back({"With changes", std::to_string(withChanges),
                     withChanges > 0 ? "Uncommitted work inside" : "Nothing uncommitted",
                     withChanges > 0 ? Look::Tone::accent : Look::Tone::neutral,
                     withChanges > 0 ? "exclamationmark.circle" : "checkmark.circle",
                     withChanges > 0 ? Look::Ink::accent : Look::Ink::green, false});
  figures.push_back({"Merged", std::to_string(merged),
                     merged == 0   ? "None ready to clean up"
                     : agentMerged ? "Ready to clean up on Disk"
                                   : "Nothing left to merge",
                     merged > 0 ? Look::Tone::green : Look::Tone::neutral, "checkmark", Look::Ink::green, true});
  // Starts as a dash, since a 0 would read as an answer before a lookup was made.
  Look::Figure pulls{
      "Open pull requests", "\u2013", "Check pull requests to see", Look::Tone::neutral, "arrow.triangle.pull",
      Look::Ink::ink3,      false};
  // Lookups that found nothing or failed count in no figure; they only show
  // that a lookup has been made.
  if (!pullRequests.empty()) {
    std::size_t open = 0, drafts = 0;
    for (const auto& [path, lookup] : pullRequests) {
      if (lookup.kind != PullRequestLookup::Kind::found || !lookup.pullRequest) continue;
      if (lowercased(lookup.pullRequest->state) != "open") continue;
      ++open;
      // Drafts are counted among the open ones, so 3 open with 1 draft shows 3 and "1 is a draft".
      // A missing draft flag counts as no draft.
      if (lookup.pullRequest->isDraft.value_or(false)) ++drafts;
    }
    pulls.value = std::to_string(open);
    pulls.caption = drafts == 0   ? std::string("None are drafts")
                    : drafts == 1 ? std::string("1 is a draft")
                                  : std::to_string(drafts) + " are drafts";
  }
  figures.push_back(std::move(pulls));
  return figures;
}

std::vector<Look::RepositoryCard> cards(const std::vector<WorktreeInfo>& worktrees, std::string_view home) {
  std::vector<Look::RepositoryCard> cards;
  for (const WorktreeInfo& info : worktrees) {
    const std::string name = info.repoName();
    // Matches on the raw name, which stays in the card until the sorting is done; two names that
    // differ but display alike thus keep separate cards.
    auto card = std::ranges::find(cards, name, &Look::RepositoryCard::name);
    if (card == cards.end()) card = cards.insert(cards.end(), Look::RepositoryCard{name, std::nullopt, {}, {}});
    card->worktrees.push_back(info);
  }
  // As a file browser lists names; names it takes as alike fall back to
  // their bytes, so two cards never swap places between scans.
  std::ranges::stable_sort(cards, [](const Look::RepositoryCard& a, const Look::RepositoryCard& b) {
    const auto order = localizedCaseInsensitiveCompare(a.name, b.name);
    if (order != 0) return order < 0;
    return a.name < b.name;
  });
  for (Look::RepositoryCard& card : cards) {
    std::ranges::stable_sort(card.worktrees, [](const WorktreeInfo& a, const WorktreeInfo& b) {
      // Undated worktrees go last: dates 5, none, 9 end up as 9, 5, none. Two undated ones compare
      // as equal and keep their scan order.
      const auto& first = a.status.lastActivity;
      const auto& second = b.status.lastActivity;
      if (!first) return false;
      return !second || *first > *second;
    });
    card.name = displaySafeText(card.name);
    card.count = counted(card.worktrees.size(), "worktree", "worktrees");
    // Has to follow the sort, which puts the newest worktree in front. The front exists because a
    // card is made only when a worktree is about to join it.
    if (const auto& repo = card.worktrees.front().status.repo) card.path = displaySafePath(*repo, home);
  }
  return cards;
}

}  // namespace

WorktreesScreenLook presentWorktreesScreen(const std::optional<std::vector<WorktreeInfo>>& worktrees,
                                           const std::vector<StaleWorktree>& stale,
                                           const std::map<std::string, PullRequestLookup>& pullRequests, bool scanning,
                                           bool checking, std::string_view home) {
  Look look;
  look.scanning = scanning;
  look.checking = checking;
  look.checkEnabled = worktrees && !worktrees->empty() && !checking;
  if (!worktrees) {
    look.content = Look::Content::loading;
    return look;
  }
  if (worktrees->empty()) {
    look.subtitle = "None right now";
  } else {
    // Counts distinct raw names, the same key the cards are grouped by, so the subtitle agrees
    // with the number of cards.
    std::set<std::string> names;
    for (const WorktreeInfo& info : *worktrees) names.insert(info.repoName());
    look.subtitle = counted(worktrees->size(), "worktree", "worktrees") + " in " +
                    counted(names.size(), "repository", "repositories");
  }
  // Stale records alone still bring up the list, under the subtitle "None right now".
  if (worktrees->empty() && stale.empty()) {
    look.content = Look::Content::empty;
    return look;
  }
  look.content = Look::Content::list;
  look.figures = figures(*worktrees, pullRequests);
  look.cards = cards(*worktrees, home);
  look.showsStale = !stale.empty();
  look.showsCleanupLink = std::ranges::any_of(*worktrees, &WorktreeInfo::isAgentWorktree);
  return look;
}

}  // namespace lanternwick
