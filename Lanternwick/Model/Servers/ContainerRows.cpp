/*
 * Turns one scanned container into the finished texts of its row, so the widget only has to draw
 * them. Name, image and folder pass through the display helpers first, while the id is copied
 * unchanged.
 */
#include "Lanternwick/Model/Servers/ContainerRows.hpp"

#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {

std::string containersDetail(std::size_t count) { return std::to_string(count) + " running in Docker"; }

ContainerRowLook presentContainerRow(const Container& container, const std::string& home,
                                     const std::optional<std::string>& uptime) {
  ContainerRowLook look;
  look.id = container.id;
  look.name = displaySafeText(container.name);
  constexpr std::size_t shownPorts = 4;
  // Ports past the fourth are dropped without a "+n" chip: five host ports still give four chips.
  for (std::size_t index = 0; index < container.hostPorts.size() && index < shownPorts; ++index) {
    look.portChips.push_back(std::to_string(container.hostPorts[index]));
  }
  look.isProtected = container.isProtected;
  look.detail = displaySafeText(container.image);
  const std::string separator = " \u00B7 ";
  // Each optional part brings its own separator, so a missing folder or uptime leaves no stray
  // dot.
  if (container.projectFolder) look.detail += separator + displaySafePath(*container.projectFolder, home);
  if (uptime) look.detail += separator + "up " + *uptime;
  if (container.isProtected) {
    look.help = "It serves a protected port, so Lanternwick never stops it. Change the list in Settings.";
  }
  return look;
}

}  // namespace lanternwick
