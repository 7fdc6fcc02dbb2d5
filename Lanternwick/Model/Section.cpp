/*
 * Gives the main window's screens their sidebar title and symbol. A single switch pairs both
 * texts, and the two accessors each pick one field from it, so a title can't drift from its
 * symbol. The views point at string literals and stay valid for the whole run.
 */
#include "Lanternwick/Model/Section.hpp"

namespace lanternwick {

namespace {

struct SectionLook {
  std::string_view title;
  std::string_view symbol;
};

constexpr SectionLook look(Section section) {
  switch (section) {
    case Section::overview: return {"Overview", "square.grid.2x2"};
    case Section::projects: return {"Projects", "folder"};
    case Section::sessions: return {"Sessions", "terminal"};
    case Section::ports: return {"Ports", "point.3.connected.trianglepath.dotted"};
    case Section::disk: return {"Disk", "internaldrive"};
    case Section::worktrees: return {"Worktrees", "arrow.triangle.branch"};
    case Section::config: return {"Config", "checklist"};
    case Section::settings: return {"Settings", "gearshape"};
  }
  // Reached only by a value outside the enumerators, which gets two empty views.
  return {};
}

}  // namespace

std::optional<Section> sectionFromText(std::string_view text) { return enumFromText<Section>(text); }
std::string_view sectionTitle(Section section) { return look(section).title; }
std::string_view sectionSymbol(Section section) { return look(section).symbol; }

}  // namespace lanternwick
