#include "Lanternwick/Screens/ScreenTable.hpp"

#include "Lanternwick/Screens/Config/ConfigInterimPage.hpp"
#include "Lanternwick/Screens/PlaceholderScreen.hpp"
#include "Lanternwick/Screens/Ports/PortsInterimPage.hpp"
#include "Lanternwick/Screens/Settings/SettingsScreen.hpp"

#include <array>
#include <utility>

namespace lanternwick {
namespace {

QWidget* portsInterim(AppModel& model, QWidget* parent) { return new PortsInterimPage(model, parent); }
QWidget* configInterim(AppModel& model, QWidget* parent) { return new ConfigInterimPage(model, parent); }
QWidget* settingsScreen(AppModel& model, QWidget* parent) { return new SettingsScreen(model, parent); }

template <Section section>
QWidget* placeholder(AppModel& model, QWidget* parent) {
  return new PlaceholderScreen(model, section, parent);
}

constexpr std::array<std::pair<Section, ScreenMaker>, 8> screens{{
    {Section::overview, &placeholder<Section::overview>},
    {Section::projects, &placeholder<Section::projects>},
    {Section::sessions, &placeholder<Section::sessions>},
    {Section::ports, &portsInterim},
    {Section::disk, &placeholder<Section::disk>},
    {Section::worktrees, &placeholder<Section::worktrees>},
    {Section::config, &configInterim},
    {Section::settings, &settingsScreen},
}};

}  // namespace

ScreenMaker screenMaker(Section section) {
  for (const auto& [key, maker] : screens)
    if (key == section) return maker;
  return &placeholder<Section::overview>;
}

QWidget* makeScreen(Section section, AppModel& model, QWidget* parent) { return screenMaker(section)(model, parent); }

}  // namespace lanternwick
