#pragma once

// What the overview page shows around its cards: the greeting, the subtitle,
// the headline with its stop and errors buttons, the check line, the agent
// strip and the folder suggestions. Pure functions of the model's values.

#include "Lanternwick/Model/DisplayLocale.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/System/ProcessRecord.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <QLocale>

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// "Good morning" from 5 to 11, "Good afternoon" from 12 to 17, "Good
// evening" otherwise; the hour of `now` in local time.
std::string greeting(int hour);
std::string greeting(Date now);

// "Checking…" without a report, else "Checked at " and its end in the
// locale's short time.
std::string checkedSubtitle(const std::optional<DoctorReport>& report, const QLocale& locale = displayLocale());

struct HeadlineLook {
  std::string systemImage;
  std::string title;
  std::string message;
  bool needsLook = false;  // accent; else the green all-clear
  // The stop button's text; none without servers left behind.
  std::optional<std::string> stopText;
  // The errors button's text and the group it opens; none without errors.
  std::optional<std::string> errorsText;
  std::optional<std::string> errorsGroup;

  bool operator==(const HeadlineLook&) const = default;
};

// `groupLeads` is the first finding of each group the findings list shows,
// in its order (errors first).
HeadlineLook headline(const std::optional<DoctorReport>& report, int leftBehindCount,
                      const std::vector<Finding>& groupLeads);

// The check line, as runs of plain words and figures (figures in the mono
// face): "Checked ", "12", " config files in ", "3", " projects with rule
// pack ", "1.1.0", ".".
struct TextRun {
  std::string text;
  bool figure = false;
  bool operator==(const TextRun&) const = default;
};
std::vector<TextRun> checkLine(const DoctorReport& report);
std::string plainText(const std::vector<TextRun>& runs);

// The agent strip: "1 running" or "<n> running", and one chip per session in
// the live order (waiting, working, idle; falling CPU within each).
struct AgentChipLook {
  ProcessIdentity id;
  std::string toolID;
  std::string folder;  // the working folder's last name, or "Unknown folder"
  std::string pillText;
  enum class Motion { levels, ping, still };
  Motion motion = Motion::still;
  enum class Tone { green, accent, neutral };
  Tone tone = Tone::neutral;
  bool operator==(const AgentChipLook&) const = default;
};
std::string runningText(std::size_t sessions);
std::vector<AgentChipLook> agentChips(std::vector<LiveSession> sessions);
// The last component of a working folder, trailing slashes dropped ("/"
// stays "/"); "Unknown folder" without one.
std::string folderName(const std::optional<std::string>& cwd);

struct SuggestionLook {
  std::string title;    // "Watch /home/me/Projects?"
  std::string message;  // "You've run agents in 4 projects there. …"
  // The buttons as a screen reader hears them: "Watch /home/me/Projects",
  // "Don't watch /home/me/Projects for now".
  std::string watchName;
  std::string dismissName;
  bool operator==(const SuggestionLook&) const = default;
};
SuggestionLook suggestionLook(const FolderSuggestion& suggestion);

}  // namespace lanternwick
