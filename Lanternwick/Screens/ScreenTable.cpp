/*
 * Maps each section to a function that builds its screen, and cuts the root model down to what
 * that screen takes. Some screens get the whole model; others get one area plus a set of inputs,
 * where callbacks stand in for work that goes through the root. makeScreen() finds the maker and
 * calls it at once. The callbacks hold the model by reference, so it must outlive the screens made
 * here.
 */
#include "Lanternwick/Screens/ScreenTable.hpp"

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "Lanternwick/Screens/Disk/DiskScreen.hpp"
#include "Lanternwick/Screens/Overview/OverviewView.hpp"
#include "Lanternwick/Screens/Projects/ProjectsView.hpp"
#include "Lanternwick/Screens/Servers/PortsView.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreesScreen.hpp"

#include <array>
#include <set>
#include <string>
#include <utility>

namespace lanternwick {
namespace {

// The makers share the ScreenMaker signature and capture nothing, so the table can hold them as
// plain function pointers.
QWidget* overview(AppModel& model, QWidget* parent) { return new OverviewView(model, parent); }
QWidget* ports(AppModel& model, QWidget* parent) {
  return new PortsView(model.servers(), {.desktop = model.desktop(), .preferences = model.preferences()}, parent);
}
QWidget* configView(AppModel& model, QWidget* parent) {
  return new ConfigView(model.config(), configInputs(model), parent);
}
QWidget* sessionsScreen(AppModel& model, QWidget* parent) {
  return new SessionsScreen(model.sessions(), sessionsInputs(model), parent);
}
QWidget* diskScreen(AppModel& model, QWidget* parent) {
  // Scanning and cleaning go through the root model, not the disk area the screen is given. A scan
  // started here is marked as asked for.
  return new DiskScreen(model.disk(),
                        {.desktop = model.desktop(),
                         .scan = [&model] { return model.scanDisk(DiskArea::ScanReason::asked); },
                         .cleanSelected =
                             [&model](const std::set<std::string>& confirmed) {
                               return model.cleanSelected(confirmed);
                             }},
                        parent);
}
QWidget* settingsScreen(AppModel& model, QWidget* parent) { return new SettingsScreen(model, parent); }
QWidget* worktreesScreen(AppModel& model, QWidget* parent) {
  return new WorktreesScreen(model.worktrees(),
                             {.desktop = model.desktop(),
                              .scan = [&model] { return model.scanWorktrees(); },
                              .prune = [&model] { return model.pruneStaleWorktrees(); },
                              .openTerminal = [&model](const std::string& folder) { model.openTerminal(folder); },
                              .showDisk =
                                  [&model] {
                                    // The worktrees screen leads to the disk screen by changing
                                    // the model's selection; it holds no reference to that screen.
                                    model.setSelection(Section::disk);
                                  }},
                             parent);
}
QWidget* projectsView(AppModel& model, QWidget* parent) { return new ProjectsView(model, parent); }

// The lookup goes by key, so the order of the lines does not matter.
constexpr std::array<std::pair<Section, ScreenMaker>, 8> screens{{
    {Section::overview, &overview},
    {Section::projects, &projectsView},
    {Section::sessions, &sessionsScreen},
    {Section::ports, &ports},
    {Section::disk, &diskScreen},
    {Section::worktrees, &worktreesScreen},
    {Section::config, &configView},
    {Section::settings, &settingsScreen},
}};

}  // namespace

// A new section without a line here stops the build. Only the counts are compared, so each section
// must be listed just once.
static_assert(screens.size() == allCases<Section>().size(), "every section has its screen");

ScreenMaker screenMaker(Section section) {
  for (const auto& [key, maker] : screens)
    if (key == section) return maker;
  // Reached only for a value no line covers; it keeps the promise that the result is never null.
  return &overview;
}

QWidget* makeScreen(Section section, AppModel& model, QWidget* parent) { return screenMaker(section)(model, parent); }

ConfigView::Inputs configInputs(AppModel& model) {
  return {
      .actions = model.configActions(),
      .mcp = model.mcpActions(),
      .sessions = model.sessions(),
      .desktop = model.desktop(),
      .focus = model.findingFocus(),
      .checkAgain = [&model] { return model.runCheck(); },
      .trustedProjects = [&model] { return model.settings().trustedProjects; },
      .setTrustedProjects =
          [&model](std::vector<TrustedProject> projects) {
            // Changes one field in a copy of the current settings and saves the whole, so the
            // other settings keep their values.
            AppSettings settings = model.settings();
            settings.trustedProjects = std::move(projects);
            model.saveSettings(std::move(settings));
          },
      .makeHistory = [&model]() -> QWidget* { return new HistoryView(model.config(), historyInputs(model)); },
  };
}

HistoryView::Inputs historyInputs(AppModel& model) {
  return {.actions = model.configActions(),
          .desktop = model.desktop(),
          .clock = model.context().clock,
          .home = model.home()};
}

// The two viewer callbacks pass the screen's comings and goings on to the servers area, apart from
// the servers it is handed to read.
SessionsScreen::Inputs sessionsInputs(AppModel& model) {
  return {.context = model.context(),
          .desktop = model.desktop(),
          .config = model.config(),
          .servers = model.servers(),
          .preferences = model.preferences(),
          .viewerAppeared = [&model] { model.servers().viewerAppeared(); },
          .viewerDisappeared =
              [&model] {
                model.servers().viewerDisappeared();
              }};
}

}  // namespace lanternwick
