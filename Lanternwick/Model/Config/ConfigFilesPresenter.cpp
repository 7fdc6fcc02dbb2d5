/*
 * Builds the files list from a report and a rule pack. presentConfigFiles first sets the
 * empty-state texts, then filters the report's files once, then walks the pack's tools over the
 * filtered files, so a file read by two of them gets a row under both. Each row takes its symbol
 * from pathKindSymbol and its applicability line from pathKindLabel by way of applicabilityText.
 * No state is kept between calls.
 */
#include "Lanternwick/Model/Config/ConfigFilesPresenter.hpp"

#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>

namespace lanternwick {

std::string_view pathKindSymbol(PathKind kind) {
  switch (kind) {
    case PathKind::settings:
    case PathKind::appState: return "gearshape";
    case PathKind::mcp: return "server.rack";
    case PathKind::instructions: return "text.book.closed";
    case PathKind::hooks: return "link";
    case PathKind::skills: return "wand.and.stars";
    case PathKind::agents: return "person.2";
    case PathKind::rules: return "list.bullet.rectangle";
    case PathKind::commands: return "terminal";
    case PathKind::plugins: return "puzzlepiece.extension";
    case PathKind::transcripts:
    case PathKind::sessions:
    case PathKind::logs: return "doc.text";
    case PathKind::worktrees: return "arrow.triangle.branch";
  }
  // Reached only by a value that no case above names; with no default label, the compiler can warn
  // when a new kind is left out.
  return "doc.text";
}

std::string_view pathKindLabel(PathKind kind) {
  // A file of skills, subagents, rules, commands or plugins is one of them,
  // so those read in the singular; the others name what the file holds.
  switch (kind) {
    case PathKind::settings: return "Settings";
    case PathKind::mcp: return "MCP servers";
    case PathKind::instructions: return "Instructions";
    case PathKind::hooks: return "Hooks";
    case PathKind::skills: return "Skill";
    case PathKind::agents: return "Subagent";
    case PathKind::rules: return "Rule";
    case PathKind::commands: return "Command";
    case PathKind::appState: return "App state and MCP servers";
    case PathKind::plugins: return "Plugin";
    case PathKind::transcripts: return "Transcripts";
    case PathKind::sessions: return "Sessions";
    case PathKind::worktrees: return "Worktrees";
    case PathKind::logs: return "Logs";
  }
  return "";
}

namespace {

// Starts with the kind's label and adds every tool of the file but the section's own. For a skill
// read by tools A, B and C, the section of B says "Skill, shared with A, C"; a file only B reads
// says just "Skill".
std::string applicabilityText(const DiscoveredFile& file, const std::string& sectionTool,
                              const std::function<std::string(std::string_view)>& toolName) {
  std::string text(pathKindLabel(file.kind));
  bool first = true;
  for (const std::string& tool : file.tools) {
    if (tool == sectionTool) continue;
    text += first ? ", shared with " : ", ";
    text += toolName(tool);
    first = false;
  }
  return text;
}

}  // namespace

ConfigFilesLook presentConfigFiles(const std::optional<DoctorReport>& report, const std::optional<RulePack>& pack,
                                   std::string_view search, std::string_view home,
                                   const std::function<std::string(std::string_view)>& toolName) {
  ConfigFilesLook look;
  if (search.empty()) {
    look.emptyTitle = "No config files found";
    look.emptyMessage = "Add the folders where your projects live in Settings.";
  } else {
    look.emptyTitle = "No matches";
    look.emptyMessage = "Try a different filter.";
  }
  // The empty texts are set before this return, so a missing report or pack still gives the view
  // words to show.
  if (!report || !pack) return look;

  // Points into the report's files instead of copying them; the report outlives the call, and the
  // rows copy what they keep.
  std::vector<const DiscoveredFile*> shown;
  for (const DiscoveredFile& file : report->files) {
    if (file.format == FileFormat::directory) continue;
    // Tests the path before it is shortened for display, so a search can match part of the home
    // folder that the row doesn't spell out.
    if (!containsIgnoringCase(file.path, search)) continue;
    shown.push_back(&file);
  }
  for (const ToolSpec& tool : pack->tools) {
    ConfigFileSection section;
    for (const DiscoveredFile* file : shown) {
      // A file none of whose tools is in the pack passes the filters above but ends up in no
      // section.
      if (std::ranges::find(file->tools, tool.id) == file->tools.end()) continue;
      const std::string shownPath = displaySafePath(file->path, home);
      section.rows.push_back({file->path, shownPath, std::string(pathKindSymbol(file->kind)),
                              applicabilityText(*file, tool.id, toolName),
                              "Open " + shownPath + " in your editor, as " + tool.name + "'s"});
    }
    // A tool without rows gets no section, so a search that matches nothing leaves the sections
    // empty and the empty state applies.
    if (section.rows.empty()) continue;
    section.toolID = tool.id;
    section.title = tool.name;
    section.countText =
        section.rows.size() == 1 ? std::string("1 file") : std::to_string(section.rows.size()) + " files";
    look.sections.push_back(std::move(section));
  }
  return look;
}

}  // namespace lanternwick
