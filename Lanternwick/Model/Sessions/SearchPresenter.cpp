/*
 * Prepares what transcript search shows: which body the view has, the per-tool pills, the filtered
 * results and the texts of each result, along with the titles and subtitles of the sessions tabs.
 * It runs no search itself; the caller passes in the results and whether a search is still going.
 * Texts meant for reading are made display-safe, while paths meant for use stay as they came.
 */
#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DateText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <map>

namespace lanternwick {
namespace {

// Returns a view into the caller's text, so it must not outlive it. Blank text has to return
// early, as `first` would otherwise be npos and substr would throw.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// Gives half-open offsets into `snippet`, in order and never overlapping. Each hit is relative to
// the remaining text, hence the added `from`: "aa" in "aaaa" gives (0, 2), then (2, 4). An empty
// hit ends the loop, since `from` would never advance.
std::vector<std::pair<std::size_t, std::size_t>> snippetHighlights(std::string_view snippet, std::string_view query) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t from = 0;
  while (from < snippet.size()) {
    const auto hit = findIgnoringCase(snippet.substr(from), query);
    if (!hit || hit->second <= hit->first) break;
    ranges.emplace_back(from + hit->first, from + hit->second);
    from += hit->second;
  }
  return ranges;
}

std::string abbreviatedDateTime(Date date) { return dateText(date, DateTextStyle::dateAndTime, displayLocaleName()); }

SearchResultLook presentSearchResult(const SessionStore::SearchResult& result, std::string_view toolName,
                                     std::string_view home) {
  SearchResultLook look;
  look.projectName = result.cwd ? displaySafeText(lastPathComponent(*result.cwd)) : "Unknown folder";
  look.sourceLine = std::string(toolName);
  if (result.cwd) look.sourceLine += " · " + displaySafePath(*result.cwd, home);
  if (result.lastActivity) look.date = abbreviatedDateTime(*result.lastActivity);
  // Takes the stored values, not the display texts above, because a folder altered for display
  // might no longer name the real one.
  look.resumeCommand = SessionStore::resumeCommand(result.tool, result.sessionID, result.cwd);
  look.transcript = result.path;
  look.folder = result.cwd;
  for (const TranscriptSearch::Match& match : result.matches) {
    // A tab in a pasted text is only space; any other control is shown.
    std::string snippet = match.snippet;
    std::ranges::replace(snippet, '\t', ' ');
    look.matches.push_back({match.role == "user", displaySafeText(snippet)});
  }
  return look;
}

SearchViewLook presentSearchView(std::string_view query, const std::optional<std::string>& tool,
                                 const std::vector<SessionStore::SearchResult>& results, bool isSearching,
                                 const ToolNamer& toolName) {
  SearchViewLook look;
  look.showsHint = !isSearching;
  look.showsSpinner = isSearching;
  // Counts graphemes after trimming, so " a " is 1 and still shows the introduction, even if
  // results are present.
  if (graphemeCount(trimmedSpacesAndTabs(query)) < 2) {
    look.body = SearchViewLook::Body::introduction;
    return look;
  }
  // Says nothing was found only once the search has ended. While it runs without results, the
  // results body appears with an "All" pill of 0 beside the spinner.
  if (results.empty() && !isSearching) {
    look.body = SearchViewLook::Body::noMatches;
    look.noMatchesMessage = "Nothing you or your agents wrote mentions \"" + std::string(query) + "\".";
    return look;
  }
  look.body = SearchViewLook::Body::results;
  std::map<std::string, int> counts;  // by tool id, in byte order
  // Counts before filtering, so the pills keep their numbers whichever tool is chosen.
  for (const SessionStore::SearchResult& result : results) ++counts[result.tool];
  look.pills.push_back({"All", static_cast<int>(results.size()), !tool, std::nullopt});
  for (const auto& [id, count] : counts) {
    // `toolName` may be an empty function, and calling one would throw; the id then serves as the
    // title.
    look.pills.push_back({toolName ? toolName(id) : id, count, tool == id, id});
  }
  for (const SessionStore::SearchResult& result : results) {
    if (!tool || result.tool == *tool) look.shown.push_back(result);
  }
  return look;
}

std::string sessionsTabTitle(SessionsTab tab) {
  switch (tab) {
    case SessionsTab::live: return "Live";
    case SessionsTab::usage: return "Usage";
    case SessionsTab::search: return "Search";
  }
  return {};
}

// Matches exactly and in lower case: "Live", the title shown for the tab, gives none.
std::optional<SessionsTab> sessionsTabFromText(std::string_view text) {
  if (text == "live") return SessionsTab::live;
  if (text == "usage") return SessionsTab::usage;
  if (text == "search") return SessionsTab::search;
  return std::nullopt;
}

std::string sessionsSubtitle(SessionsTab tab, std::size_t liveSessions, std::string_view lastSearch, bool isSearching,
                             std::size_t results) {
  switch (tab) {
    case SessionsTab::live: return counted(liveSessions, "agent", "agents") + " running";
    case SessionsTab::usage: return "Token use from transcripts on this computer";
    case SessionsTab::search:
      // A count is given only for a finished search of at least two graphemes; before that, 0
      // results would read as a failed search.
      if (graphemeCount(lastSearch) < 2 || isSearching) return "Your prompts and the agents' replies";
      return results == 1 ? "1 session matches" : std::to_string(results) + " sessions match";
  }
  return {};
}

}  // namespace lanternwick
