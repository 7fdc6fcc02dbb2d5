#pragma once

// The screens of the main window. The raw value is also the section's name in
// links ("lanternwick://open/ports"), in the command-line actions and in the
// "LanternwickOpenSection" default.

#include "RuleEngine/Document/EnumText.hpp"

#include <optional>
#include <string_view>

namespace lanternwick {

enum class Section { overview, projects, sessions, ports, disk, worktrees, config, settings };

constexpr auto textTable(Section) {
  return enumTexts<Section>({{Section::overview, "overview"},
                             {Section::projects, "projects"},
                             {Section::sessions, "sessions"},
                             {Section::ports, "ports"},
                             {Section::disk, "disk"},
                             {Section::worktrees, "worktrees"},
                             {Section::config, "config"},
                             {Section::settings, "settings"}});
}

// Exactly one of the eight raw values, case and all; anything else is none.
std::optional<Section> sectionFromText(std::string_view text);
std::string_view sectionTitle(Section section);
// The symbol name the sidebar draws (the design system maps it to an image).
std::string_view sectionSymbol(Section section);

}  // namespace lanternwick
