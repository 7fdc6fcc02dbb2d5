#pragma once

// The screen kit's run of the app: a window drawn from a demo state, saved
// as a PNG, without a tray, a bus name or anything of the machine.
//
//   lanternwick --demo-state FILE [--now ISO-8601] [--appearance light|dark]
//               [--section S] [--tab T] [--state key=value]...
//               [--window main|settings|panel] [--size default|minimum]
//               --grab OUT.png [--idle SECONDS]
//
// With --size minimum the main or settings window is drawn at the smallest
// size it allows (the panel has one size).
//
// With --idle the window stays open that long after the grab, untouched, and
// the run prints "idle_cpu_percent=P": the process's CPU time (every thread)
// over that time as a percentage of one core (bench/idle-window).
//
// Exit status: 0 saved; 1 the state, the wait or the save failed; 2 an
// unknown option, section, tab or key.

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/Model/Section.hpp"
#include "RuleEngine/Text/Date.hpp"

#include <QStringList>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lanternwick {

struct DemoRun {
  enum class Window { main, settings, panel };

  std::string state;
  Date now = std::chrono::sys_days{std::chrono::June / 9 / 2025} + std::chrono::hours(15) + std::chrono::minutes(41);
  AppearanceMode appearance = AppearanceMode::light;
  std::optional<Section> section;
  std::optional<std::string> tab;
  std::vector<std::pair<std::string, std::string>> keys;
  Window window = Window::main;
  bool minimumSize = false;
  std::string grab;
  int idleSeconds = 0;
};

// True when the arguments ask for a demo run (they hold "--demo-state").
bool isDemoRun(const QStringList& arguments);

// The run the arguments (without the program's name) ask for, or the
// sentence saying what is wrong with them.
std::expected<DemoRun, std::string> parseDemoRun(const QStringList& arguments);

// Runs it in the application made by the caller; answers the exit status.
int runDemo(const DemoRun& run);

}  // namespace lanternwick
