/*
 * Produces the overview page's texts outside the summary cards, each function working from its
 * arguments alone. The headline merges config errors and servers left behind into one message and
 * decides which buttons appear. The check line is built as runs that mark the figures, and
 * `plainText` joins the same runs into one string. Session chips and folder suggestions pass
 * folder names through `displaySafeText` before they reach the screen.
 */
#include "Lanternwick/Model/Overview/OverviewPage.hpp"

#include "Lanternwick/Model/Config/ConfigScreenPresenter.hpp"
#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QDateTime>
#include <QTime>

#include <chrono>

namespace lanternwick {
namespace {

const std::string ellipsis = "\u2026";

// Qt counts from the epoch in milliseconds, so the time is cast to that unit first; the greeting
// then takes its hour in the user's time zone.
QDateTime localTime(Date date) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
}

}  // namespace

// Both ranges include their ends, and the evening runs past midnight: 4 gives "Good evening", 5
// "Good morning", 17 "Good afternoon" and 18 "Good evening".
std::string greeting(int hour) {
  if (hour >= 5 && hour <= 11) return "Good morning";
  if (hour >= 12 && hour <= 17) return "Good afternoon";
  return "Good evening";
}

std::string greeting(Date now) { return greeting(localTime(now).time().hour()); }

std::string checkedSubtitle(const std::optional<DoctorReport>& report, const QLocale& locale) {
  if (!report) return "Checking" + ellipsis;
  return checkedAtText(report->finishedAt, locale.name().toStdString());
}

HeadlineLook headline(const std::optional<DoctorReport>& report, int leftBehindCount,
                      const std::vector<Finding>& groupLeads) {
  const std::size_t errors = report ? report->count(Severity::error) : 0;
  // Holds at most two entries, one for errors and one for servers, in that order. The title's
  // choice between "One thing" and "Two things" relies on this, so a third kind of item would need
  // a new title.
  std::vector<std::string> items;
  if (errors == 1) items.push_back("1 config error");
  if (errors > 1) items.push_back(std::to_string(errors) + " config errors");
  if (leftBehindCount == 1) items.push_back("1 server was left running after its session ended");
  if (leftBehindCount > 1)
    items.push_back(std::to_string(leftBehindCount) + " servers were left running after their sessions ended");

  HeadlineLook look;
  if (items.empty()) {
    look.systemImage = "checkmark.seal.fill";
    look.title = "All clear";
    look.message = "No servers left behind and no config errors.";
    return look;
  }
  look.needsLook = true;
  look.systemImage = "exclamationmark.circle.fill";
  look.title = items.size() == 1 ? "One thing needs a look" : "Two things need a look";
  look.message = items.front();
  // With 3 errors and 1 server the message reads "3 config errors, and 1 server was left running
  // after its session ended."
  for (std::size_t index = 1; index < items.size(); ++index) look.message += ", and " + items[index];
  look.message += ".";
  if (leftBehindCount >= 1)
    look.stopText = leftBehindCount == 1 ? "Stop the server" : "Stop " + std::to_string(leftBehindCount) + " servers";
  // Text and group are set together, from the first lead that is an error, so the button never
  // appears without a group to open. If no lead is an error, both stay unset.
  if (errors > 0) {
    for (const Finding& lead : groupLeads) {
      if (lead.severity != Severity::error) continue;
      look.errorsText = errors == 1 ? "See the error" : "See the errors";
      look.errorsGroup = lead.ruleID;
      break;
    }
  }
  return look;
}

// The spaces belong to the plain runs, because `plainText` joins the runs with nothing between
// them. Each noun follows its own figure, so 1 file in 2 projects gets "config file" and
// "projects".
std::vector<TextRun> checkLine(const DoctorReport& report) {
  const std::size_t files = checkedFileCount(report);
  const std::size_t projects = report.projects.size();
  return {{"Checked ", false},
          {std::to_string(files), true},
          {" " + std::string(pluralNoun(files, "config file", "config files")) + " in ", false},
          {std::to_string(projects), true},
          {" " + std::string(pluralNoun(projects, "project", "projects")) + " with rule pack ", false},
          {report.packVersion, true},
          {".", false}};
}

std::string plainText(const std::vector<TextRun>& runs) {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

std::string runningText(std::size_t sessions) { return std::to_string(sessions) + " running"; }

// The view points into `cwd`, which outlives it, and the result is copied out. Trailing slashes go
// first, as the name after the last slash would otherwise be empty: "/home/me/shop//" gives
// "shop". The loop keeps one character, so "//" ends as "/", and a path without a slash is
// returned whole.
std::string folderName(const std::optional<std::string>& cwd) {
  if (!cwd || cwd->empty()) return "Unknown folder";
  std::string_view path = *cwd;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Takes the sessions by value, so sorting them leaves the caller's list as it was.
std::vector<AgentChipLook> agentChips(std::vector<LiveSession> sessions) {
  sortLiveSessions(sessions);
  std::vector<AgentChipLook> chips;
  chips.reserve(sessions.size());
  for (const LiveSession& session : sessions) {
    AgentChipLook chip;
    chip.id = session.id();
    chip.toolID = session.toolID;
    chip.folder = displaySafeText(folderName(session.process.cwd));
    // Sets pill text, motion and tone together for each activity, so that the three agree.
    switch (session.activity) {
      case LiveSession::Activity::working:
        chip.pillText = "Working";
        chip.motion = AgentChipLook::Motion::levels;
        chip.tone = AgentChipLook::Tone::green;
        break;
      case LiveSession::Activity::waiting:
        chip.pillText = "Waiting";
        chip.motion = AgentChipLook::Motion::ping;
        chip.tone = AgentChipLook::Tone::accent;
        break;
      case LiveSession::Activity::idle:
        chip.pillText = "Idle";
        chip.motion = AgentChipLook::Motion::still;
        chip.tone = AgentChipLook::Tone::neutral;
        break;
    }
    chips.push_back(std::move(chip));
  }
  return chips;
}

SuggestionLook suggestionLook(const FolderSuggestion& suggestion) {
  const std::string folder = displaySafeText(suggestion.folder);
  // The values fill `SuggestionLook` by position (title, message, watch name, dismiss name). All
  // four are strings, so reordering the fields there would compile and swap the texts.
  return {"Watch " + folder + "?",
          "You've run agents in " + counted(suggestion.projectCount, "project", "projects") +
              " there. Lanternwick checks their configs once it's watched.",
          "Watch " + folder, "Don't watch " + folder + " for now"};
}

}  // namespace lanternwick
