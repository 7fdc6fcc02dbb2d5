#pragma once

// What the session search shows: which body (the introduction, the pills and
// cards, or "No matches"), the tool pills, which results are listed, each
// result card's texts and resume command, where a snippet is marked, and the
// Sessions screen's subtitle.

#include "LanternwickKit/Sessions/SessionStore.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwick {

// Every non-overlapping occurrence of the query in the snippet, left to right,
// as byte ranges [begin, end): case folded, accents kept, no locale, never
// inside a character; none for an empty query.
std::vector<std::pair<std::size_t, std::size_t>> snippetHighlights(std::string_view snippet, std::string_view query);

// The date in the user's locale and time zone, abbreviated, with the short
// time: "Jun 9, 2025, 3:41 PM".
std::string abbreviatedDateTime(Date date);

struct SearchResultLook {
  std::string projectName;  // the folder's last component, or "Unknown folder"
  std::string sourceLine;   // "Claude Code · ~/work/shop", or the tool's name alone
  std::optional<std::string> date;
  // The command "Copy resume command" copies; none without a session id.
  std::optional<std::string> resumeCommand;
  std::string transcript;             // what "Show transcript" reveals
  std::optional<std::string> folder;  // what "Show folder" reveals
  struct Match {
    bool fromUser = false;  // "You", else "Agent"
    std::string snippet;
    bool operator==(const Match&) const = default;
  };
  std::vector<Match> matches;
};

SearchResultLook presentSearchResult(const SessionStore::SearchResult& result, std::string_view toolName,
                                     std::string_view home);

using ToolNamer = std::function<std::string(std::string_view toolID)>;

struct SearchViewLook {
  enum class Body { introduction, results, noMatches };
  Body body = Body::introduction;
  struct Pill {
    std::string title;
    int count = 0;
    bool on = false;
    std::optional<std::string> tool;  // none for "All"
    bool operator==(const Pill&) const = default;
  };
  std::vector<Pill> pills;
  // The results of the chosen tool (all without one), in the model's order.
  std::vector<SessionStore::SearchResult> shown;
  std::string noMatchesMessage;
  bool showsHint = true;  // no hint while searching
  bool showsSpinner = false;
};

SearchViewLook presentSearchView(std::string_view query, const std::optional<std::string>& tool,
                                 const std::vector<SessionStore::SearchResult>& results, bool isSearching,
                                 const ToolNamer& toolName);

// The Sessions screen's tabs, in the order of its tab bar.
enum class SessionsTab { live, usage, search };
std::string sessionsTabTitle(SessionsTab tab);
std::optional<SessionsTab> sessionsTabFromText(std::string_view text);  // "live", "usage", "search"

std::string sessionsSubtitle(SessionsTab tab, std::size_t liveSessions, std::string_view lastSearch, bool isSearching,
                             std::size_t results);

}  // namespace lanternwick
