#include "Lanternwick/Shell/DesktopEntry.hpp"

namespace lanternwick {
namespace {

// The characters the Desktop Entry specification reserves in Exec arguments.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

// A string value's own escapes, which a reader undoes before it splits the
// Exec line into arguments.
std::string escapedStringValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  std::string line;
  if (quoted) line += '"';
  for (char c : argument) {
    if (c == '%') {
      line += "%%";
      continue;
    }
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) line += '\\';
    line += c;
  }
  if (quoted) line += '"';
  return escapedStringValue(line);
}

std::string desktopEntryText(std::string_view program, const std::vector<std::string>& arguments, bool withLink) {
  std::string exec = desktopExecArgument(program);
  for (const auto& argument : arguments) exec += " " + desktopExecArgument(argument);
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
