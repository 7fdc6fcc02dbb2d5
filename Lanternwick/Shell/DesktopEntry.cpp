#include "Lanternwick/Shell/DesktopEntry.hpp"

#include "LanternwickKit/Platform/DesktopEntryText.hpp"

namespace lanternwick {
std::expected<std::string, std::string> desktopEntryText(std::string_view program,
                                                        const std::vector<std::string>& arguments, bool withLink) {
  auto quoted = desktopExecQuote(program);
  if (!quoted) return std::unexpected(quoted.error().message);
  std::string exec = *quoted;
  for (const auto& argument : arguments) {
    auto next = desktopExecQuote(argument);
    if (!next) return std::unexpected(next.error().message);
    exec += " " + *next;
  }
  if (withLink) exec += " %u";
  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Lanternwick\n"
                     "GenericName=Agent workspace monitor\n"
                     "Comment=Checks your AI coding agents' configuration, servers, sessions and disk use\n"
                     "Exec=" + exec + "\n"
                     "Icon=lanternwick\n"
                     "Terminal=false\n"
                     "Categories=Development;Utility;\n"
                     "StartupNotify=true\n";
  if (withLink) text += "MimeType=x-scheme-handler/lanternwick;\n";
  return text;
}

}  // namespace lanternwick
