/*
 * Words the notices about recent fixes and tool updates. Both functions work only from their
 * arguments, with the current time and the undo state handed in by the caller. Text for one fix
 * names its file and summary, while several fixes share a general text. Update cards pair each
 * update with the pack's notes for it.
 */
#include "Lanternwick/Model/Config/ConfigNoticesPresenter.hpp"

#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <algorithm>

namespace lanternwick {

std::optional<RecentFixBannerLook> presentRecentFixBanner(const std::vector<ConfigFixer::Applied>& fixes,
                                                          const std::optional<std::string>& undoError, bool undoing) {
  if (fixes.empty()) return std::nullopt;
  RecentFixBannerLook look;
  if (fixes.size() == 1) {
    const std::string& path = fixes.front().path;
    // Only the last path component goes into the title: "/home/me/settings.json" gives
    // "settings.json", and a path without a slash is used whole.
    const std::size_t slash = path.find_last_of('/');
    look.title = "Fixed " + displaySafeText(slash == std::string::npos ? path : path.substr(slash + 1));
  } else {
    look.title = "Fixed " + std::to_string(fixes.size()) + " files";
  }
  // A failed undo takes the message's place whatever the number of fixes; the title still says
  // what was fixed.
  if (undoError) {
    look.message = *undoError;
  } else if (fixes.size() == 1) {
    std::string summary = fixes.front().summary;
    // Strips the backticks from a copy, so the fix's own summary keeps them.
    std::erase(summary, '`');
    look.message = summary + " The old version is in History.";
  } else {
    look.message = "The old versions are in History.";
  }
  look.undoTitle = undoing ? "Undoing\u2026" : "Undo";
  // Disabled while an undo runs, so the button can't start a second one.
  look.undoEnabled = !undoing;
  return look;
}

std::vector<ToolUpdateCardLook> presentToolUpdateCards(const std::optional<RulePack>& pack,
                                                       const std::vector<ToolUpdate>& updates,
                                                       const std::function<std::string(std::string_view)>& toolName,
                                                       Date now) {
  std::vector<ToolUpdateCardLook> cards;
  if (!pack) return cards;
  for (const ToolUpdate& update : updates) {
    ToolUpdateCardLook card;
    card.id = update.id();
    card.toolID = update.tool;
    card.headline = toolName(update.tool) + " updated to " + update.to;
    card.detail = "From " + update.from + ", " + compactAgo(update.date, now);
    for (const ReleaseNote& note : update.releaseNotes(*pack))
      card.notes.push_back({note.version, openableSource(note.source), note.notes,
                            "Release notes of " + toolName(update.tool) + " " + note.version});
    // Set only when the loop above added no note, so a card has either notes or this text.
    if (card.notes.empty()) card.noNotesText = "The rule pack has no config changes noted for these versions.";
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace lanternwick
