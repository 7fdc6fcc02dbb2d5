/*
 * Builds the text of the app's and the widget's desktop entries and writes nothing to disk. The
 * Exec lines go through execLine, and they are made before any text is put together, so a program
 * path that can't be expressed gives an error and never half an entry.
 */
#include "Lanternwick/Shell/DesktopEntry.hpp"

#include "LanternwickKit/Platform/DesktopEntryText.hpp"

namespace lanternwick {
namespace {

// Reduces the platform error to its message, the error type that both builders return.
std::expected<std::string, std::string> execLine(std::string_view program, const std::vector<std::string>& arguments,
                                                 std::string_view envProgram) {
  auto line = desktopExecLine(program, arguments, envProgram);
  if (!line) return std::unexpected(line.error().message);
  return *line;
}

}  // namespace

std::expected<std::string, std::string> desktopEntryText(std::string_view program,
                                                         const std::vector<std::string>& arguments, bool withLink,
                                                         std::string_view envProgram) {
  auto exec = execLine(program, arguments, envProgram);
  if (!exec) return exec;
  // Made even when `withLink` is false and the line goes unused, so a failure here refuses that
  // entry too.
  auto quit = execLine(program, {"quit"}, envProgram);
  if (!quit) return quit;
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Lanternwick\n"
      "GenericName=Agent workspace monitor\n"
      "Comment=Checks your AI coding agents' configuration, servers, sessions and disk use\n"
      "Exec=" +
      *exec + (withLink ? " %u" : "") +
      "\n"
      "Icon=" +
      std::string(appIconName) +
      "\n"
      "Terminal=false\n"
      "Categories=Development;Utility;\n"
      "StartupNotify=true\n";
  // Without the link the entry is a plain launcher: it claims no scheme and offers no Quit action.
  if (!withLink) return text;
  // MimeType and Actions belong to the main group, so they have to come before the "[Desktop
  // Action quit]" header; keys after it count as the action's.
  text +=
      "MimeType=x-scheme-handler/lanternwick;\n"
      "Actions=quit;\n"
      "\n"
      "[Desktop Action quit]\n"
      "Name=Quit\n"
      "Exec=" +
      *quit + "\n";
  return text;
}

std::expected<std::string, std::string> widgetEntryText(std::string_view widgetProgram, std::string_view envProgram) {
  // The small size serves twice, as the entry's own Exec and as the "small" action, so a plain
  // start opens the small widget.
  auto small = execLine(widgetProgram, {"--size", "small"}, envProgram);
  if (!small) return small;
  auto medium = execLine(widgetProgram, {"--size", "medium"}, envProgram);
  if (!medium) return medium;
  // The names listed in Actions must match the group headers below, or the desktop won't offer
  // them.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Lanternwick Widget\n"
         "Comment=Lanternwick's status on the desktop\n"
         "Exec=" +
         *small +
         "\n"
         "Icon=" +
         std::string(appIconName) +
         "\n"
         "Terminal=false\n"
         "Categories=Development;Utility;\n"
         "Actions=small;medium;\n"
         "\n"
         "[Desktop Action small]\n"
         "Name=Small\n"
         "Exec=" +
         *small +
         "\n"
         "\n"
         "[Desktop Action medium]\n"
         "Name=Medium\n"
         "Exec=" +
         *medium + "\n";
}

}  // namespace lanternwick
