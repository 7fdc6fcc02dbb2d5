/*
 * Prepares the texts, counts and choices of the inventory screens from the report's inventory. A
 * fixed table gives each kind its key and wording, and one search test serves the filtering. MCP
 * entries are grouped by server name into cards; from a card's entries come its agreement line,
 * its scopes and the choices for copying one tool's setup to others. The remaining functions word
 * the share dialog and its result, and the chips for duplicates and skill use. Nothing here
 * changes a config file: the functions return values for a caller to show or act on.
 */
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"

#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"
#include "LanternwickKit/Config/MCPSyncPlan.hpp"
#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Text/DateText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <set>

namespace lanternwick {
namespace {

// The views point at string literals, so the accessors below can hand them out without copying and
// without a lifetime limit.
struct KindLook {
  InventoryKind kind;
  std::string_view key;
  std::string_view title;
  std::string_view symbol;
  std::string_view emptyTitle;
};

// inventoryKindFromKey matches a key exactly, case included, so a changed key no longer resolves
// under its old spelling. The title is separate wording that also feeds the search prompt.
constexpr std::array<KindLook, 6> kindLooks{{
    {InventoryKind::mcp, "MCP Servers", "MCP servers", "server.rack", "No MCP servers found"},
    {InventoryKind::hooks, "Hooks", "Hooks", "link", "No hooks found"},
    {InventoryKind::skills, "Skills", "Skills", "wand.and.stars", "No skills found"},
    {InventoryKind::subagents, "Subagents", "Subagents", "person.2", "No subagents found"},
    {InventoryKind::instructions, "Instructions", "Instructions", "text.book.closed", "No instruction files found"},
    {InventoryKind::files, "Files", "Files", "doc.text", "No config files found"},
}};

const KindLook& look(InventoryKind kind) {
  for (const auto& entry : kindLooks)
    if (entry.kind == kind) return entry;
  // A kind with no row falls back to the MCP wording, so a new enumerator needs its own row in the
  // table.
  return kindLooks[0];
}

// Lowers ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact; it serves
// the built-in titles.
std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string countText(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

bool isURL(std::string_view target) { return target.starts_with("http://") || target.starts_with("https://"); }

}  // namespace

std::string_view inventoryKindKey(InventoryKind kind) { return look(kind).key; }
std::string_view inventoryKindTitle(InventoryKind kind) { return look(kind).title; }
std::string_view inventoryKindSymbol(InventoryKind kind) { return look(kind).symbol; }

std::optional<InventoryKind> inventoryKindFromKey(std::string_view key) {
  for (const auto& entry : kindLooks)
    if (entry.key == key) return entry.kind;
  return std::nullopt;
}

std::string inventorySearchPrompt(InventoryKind kind) {
  // Lowering this title would turn the abbreviation into "mcp servers"; the other titles lower
  // well, as "Subagents" to "Filter subagents".
  if (kind == InventoryKind::mcp) return "Filter MCP servers";
  return "Filter " + lowered(inventoryKindTitle(kind));
}

std::string inventoryEmptyTitle(InventoryKind kind, std::string_view search) {
  return search.empty() ? std::string(look(kind).emptyTitle) : "No matches";
}

std::string inventoryEmptyMessage(std::string_view search) {
  return search.empty() ? "Nothing like this is set up in your watched projects." : "Try a different filter.";
}

// One matching field is enough, and an empty search matches everything, even an empty field list.
// The search is taken as a whole, not split into words.
bool inventoryMatches(std::string_view search, std::initializer_list<std::string_view> fields) {
  if (search.empty()) return true;
  return std::ranges::any_of(fields, [search](std::string_view field) { return containsIgnoringCase(field, search); });
}

std::string hookPlaceText(const Inventory::Hook& hook, std::string_view home) {
  return displaySafePath(hook.path, home) + ":" + std::to_string(hook.line);
}

int inventoryTileCount(InventoryKind kind, const std::optional<DoctorReport>& report) {
  if (!report) return 0;
  const Inventory& inventory = report->inventory;
  switch (kind) {
    case InventoryKind::mcp: {
      // A server set up in three tools is three entries but counts once, in step with the cards,
      // which are also grouped by name.
      std::set<std::string> names;
      for (const auto& server : inventory.mcpServers) names.insert(server.name);
      return static_cast<int>(names.size());
    }
    case InventoryKind::hooks: return static_cast<int>(inventory.hooks.size());
    case InventoryKind::skills: return static_cast<int>(inventory.skills.size());
    case InventoryKind::subagents: return static_cast<int>(inventory.subagents.size());
    case InventoryKind::instructions: return static_cast<int>(inventory.instructions.size());
    // Files have no list of their own in this switch, so their count is worked out from the whole
    // report.
    case InventoryKind::files: return static_cast<int>(checkedFileCount(*report));
  }
  return 0;
}

// Names that differ only in case can tie in the locale's order. The byte comparison then decides,
// putting "GitHub" before "github", so the order of distinct names doesn't hang on the order they
// arrived in.
bool mcpNamePrecedes(const std::string& a, const std::string& b) {
  const std::weak_ordering order = localizedCaseInsensitiveCompare(a, b);
  if (order != std::weak_ordering::equivalent) return order == std::weak_ordering::less;
  return a < b;
}

// Each group keeps every entry of its name in `all` and the ones matching the search in `shown`. A
// group survives if at least one entry matches, and mcpAgreement can still look at the entries the
// search hides.
std::vector<MCPCardGroup> mcpCardGroups(const std::vector<Inventory::MCPServer>& servers, std::string_view search) {
  std::map<std::string, MCPCardGroup> groups;
  for (const auto& server : servers) {
    // The string made by value_or lives until this statement ends, which is long enough for the
    // views passed in the list.
    const bool shown = inventoryMatches(search, {server.name, server.target, server.project.value_or("")});
    auto& group = groups[server.name];
    group.name = server.name;
    group.all.push_back(server);
    if (shown) group.shown.push_back(server);
  }
  std::vector<MCPCardGroup> result;
  for (auto& [name, group] : groups)
    if (!group.shown.empty()) result.push_back(std::move(group));
  // The map yields names in byte order, where "Zed" comes before "alpha", so the cards are sorted
  // again for reading.
  std::ranges::sort(result,
                    [](const MCPCardGroup& a, const MCPCardGroup& b) { return mcpNamePrecedes(a.name, b.name); });
  return result;
}

// Server "files", version "1.2" and 3 tools give "Works: files 1.2, 3 tools". A version without a
// server name is not shown, and a result with neither name nor tool count gives plain "Works".
std::string mcpWorksText(const MCPCheckResult& result) {
  std::vector<std::string> parts;
  if (result.server) {
    parts.push_back(displaySafeText(result.version ? *result.server + " " + *result.version : *result.server));
  }
  // A negative count is raised to 0 first, as the cast to an unsigned type would turn it into a
  // huge number.
  if (result.tools)
    parts.push_back(countText(static_cast<std::size_t>(std::max<int64_t>(*result.tools, 0)), "tool", "tools"));
  if (parts.empty()) return "Works";
  std::string text = "Works: " + parts[0];
  for (std::size_t index = 1; index < parts.size(); ++index) text += ", " + parts[index];
  return text;
}

// One source can yield several choices with different targets, so the source's id alone would not
// tell them apart.
std::string MCPSyncChoice::id() const {
  std::string text = source.id();
  for (const auto& target : targets) text += target;
  return text;
}

// Offers each distinct definition once, for the tools that lack it. Say claude-code and codex hold
// the same definition and the targets are those two and cursor: the first entry skips its own tool
// and codex, leaving one choice for cursor, and the second entry is dropped as already seen. If
// cursor is in `unavailable`, that choice carries the reason instead.
std::vector<MCPSyncChoice> mcpSyncChoices(const std::vector<Inventory::MCPServer>& entries,
                                          const std::vector<std::string>& copyTargets,
                                          const std::map<std::string, std::string>& unavailable) {
  std::set<std::string> seen;
  std::vector<MCPSyncChoice> choices;
  for (const auto& entry : entries) {
    const std::string key = MCPDefinition::identityKey(entry.definition);
    // The first entry with a given definition stands for all those alike, so the input order
    // decides which tool is named as the source.
    if (!seen.insert(key).second) continue;
    MCPSyncChoice choice{entry, {}, std::nullopt};
    std::vector<MCPSyncChoice> unreachable;
    for (const auto& target : copyTargets) {
      if (target == entry.tool) continue;
      // A target that has the server under a different definition doesn't count as having it, so
      // it is still offered this one.
      const bool hasIt = std::ranges::any_of(entries, [&](const Inventory::MCPServer& other) {
        return other.tool == target && MCPDefinition::identityKey(other.definition) == key;
      });
      if (hasIt) continue;
      if (const auto reason = unavailable.find(target); reason != unavailable.end()) {
        // Each unreachable target gets a choice of its own because the reason belongs to that
        // tool; mcpChoiceTitle relies on that single target to name the missing command.
        unreachable.push_back({entry, {target}, reason->second});
      } else {
        choice.targets.push_back(target);
      }
    }
    // The reachable targets share one choice, placed ahead of the unavailable ones; it is left out
    // when no target remains for it.
    if (!choice.targets.empty()) choices.push_back(std::move(choice));
    for (auto& other : unreachable) choices.push_back(std::move(other));
  }
  return choices;
}

std::string mcpChoiceTitle(const MCPSyncChoice& choice, const ToolNaming& naming) {
  std::string title = "Use " + naming.name(choice.source.tool) + "'s setup in " + naming.names(choice.targets);
  // The size test makes front() valid and keeps one tool's command from being named for several.
  // Without a known command the title stays plain.
  if (choice.unavailable && choice.targets.size() == 1) {
    if (const auto command = MCPSyncPlan::commandFor(choice.targets.front()))
      title += " (needs the " + *command + " command)";
  }
  return title;
}

std::string mcpSyncNote(const std::vector<std::string>& targets) {
  std::string note;
  for (const auto& target : targets) {
    std::string sentence;
    if (target == "claude-code") sentence = "Claude Code's entry is replaced with `claude mcp add-json`.";
    if (target == "codex") sentence = "Codex's entry in ~/.codex/config.toml is replaced with `codex mcp add`.";
    if (target == "cursor") sentence = "Cursor's mcp.json gets the new entry.";
    if (sentence.empty()) continue;
    if (!note.empty()) note += " ";
    note += sentence;
  }
  return note + " A copy of each file is saved in Config History first.";
}

std::optional<Inventory::MCPServer> mcpExistingEntry(const std::vector<Inventory::MCPServer>& entries,
                                                     const std::string& target) {
  // If a tool lists the server more than once, the first entry in list order is returned.
  for (const auto& entry : entries)
    if (entry.tool == target) return entry;
  return std::nullopt;
}

// One target that isn't an http or https address makes the card local; an empty list counts as
// remote, since all_of holds for no entries.
bool mcpCardIsRemote(const std::vector<Inventory::MCPServer>& entries) {
  return std::ranges::all_of(entries, [](const Inventory::MCPServer& entry) { return isURL(entry.target); });
}

// Compares the target texts alone, so entries that differ in other parts of their definition still
// count as the same. An empty list gives false.
bool mcpCardAllSame(const std::vector<Inventory::MCPServer>& entries) {
  std::set<std::string> targets;
  for (const auto& entry : entries) targets.insert(entry.target);
  return targets.size() == 1;
}

// Differing targets are reported before missing tools, and "Same everywhere" is left for when
// neither applies. A single shown entry has nothing to agree with, so it gets no line.
std::optional<MCPAgreementLook> mcpAgreement(const std::vector<Inventory::MCPServer>& shown,
                                             const std::vector<Inventory::MCPServer>& all,
                                             const std::vector<std::string>& copyTargets, const ToolNaming& naming) {
  if (shown.size() < 2) return std::nullopt;
  if (!mcpCardAllSame(shown)) return MCPAgreementLook{"Set up differently", false};
  std::vector<std::string> missing;
  for (const auto& target : copyTargets) {
    const bool listed =
        std::ranges::any_of(all, [&](const Inventory::MCPServer& entry) { return entry.tool == target; });
    if (!listed) missing.push_back(target);
  }
  if (!missing.empty()) return MCPAgreementLook{"Not set up in " + naming.names(missing), false};
  return MCPAgreementLook{"Same everywhere", true};
}

MCPScopeLook mcpScope(const Inventory::MCPServer& entry, std::string_view home) {
  if (!entry.project) return {"All projects", "person", "Set up for every project"};
  // Trailing slashes are cut so that "/home/ana/app/" is labelled "app" rather than with an empty
  // name. The size test keeps a lone "/" from being cut away entirely.
  std::string_view project = *entry.project;
  while (project.size() > 1 && project.ends_with('/')) project.remove_suffix(1);
  const std::size_t slash = project.rfind('/');
  const std::string last(slash == std::string_view::npos ? project : project.substr(slash + 1));
  return {displaySafeText(last), "folder", "Only in " + displaySafePath(*entry.project, home)};
}

std::string shareReachText(const SharePlan& plan, const ToolNaming& naming) {
  return naming.names(plan.receivingTools());
}

// Gathers the message as lines in reading order: what each step does, the backup note if something
// is replaced, then either the skipped skills or the warning about imports. They are joined only
// at the end, so each part can be added or left out without minding line breaks.
ShareDialogText shareDialogText(const SharePlan& plan, const Inventory::Item& item, const ToolNaming& naming,
                                std::string_view home, const std::optional<std::string>& sourceText) {
  ShareDialogText text;
  text.title = "Share " + displaySafeText(item.name) + " with " + shareReachText(plan, naming) + "?";
  const bool replaces = !plan.overwrittenSteps().empty();
  text.button = replaces ? "Replace and Share" : "Share";
  std::vector<std::string> lines;
  for (const auto& step : plan.stepsToRun()) {
    const std::string where = displaySafePath(step.destination, home) + " (" + naming.names(step.tools) + ").";
    lines.push_back((step.exists ? "Replaces " : "Copies it to ") + where);
  }
  if (replaces) lines.push_back("A copy of each replaced file is saved in Config History first.");
  if (plan.kind == SharePlan::Kind::skill) {
    std::vector<std::string> skipped;
    // Goes through all the plan's steps, not only those to run, because an existing skill is
    // reported as passed over.
    for (const auto& step : plan.steps)
      if (step.exists) skipped.push_back(displaySafePath(step.destination, home));
    if (!skipped.empty()) {
      std::string joined;
      for (const auto& path : skipped) joined += (joined.empty() ? "" : ", ") + path;
      lines.push_back("Skipped " + joined + ": a skill with that name is already there.");
    }
  } else if (sourceText) {
    bool imports = false;
    std::string_view rest = *sourceText;
    // Stops at the first line whose very first character is '@'; one later in a line doesn't
    // count. A last line without a newline is taken whole, then `rest` becomes empty and ends the
    // loop.
    while (!rest.empty() && !imports) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      imports = line.starts_with('@');
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (imports) lines.push_back("Its @ imports only work in Claude Code; other tools read those lines as plain text.");
  }
  for (const auto& line : lines) text.message += (text.message.empty() ? "" : "\n") + line;
  return text;
}

std::string sharedText(const std::vector<ConfigFixer::Applied>& records) {
  // A single record already describes itself; only several need the count.
  if (records.size() == 1) return records[0].summary;
  return "Shared to " + std::to_string(records.size()) + " places.";
}

std::map<std::string, int> sameNameCounts(const std::vector<Inventory::Item>& items) {
  std::map<std::string, int> counts;
  for (const auto& item : items) ++counts[item.name];
  return counts;
}

std::string duplicateChipText(int count) { return "In " + std::to_string(count) + " places"; }

SkillUseChip skillUseChip(const std::optional<SkillUse>& use) {
  // A missing record and a count of zero or less read the same, so the code below can rely on at
  // least one use.
  if (!use || use->count <= 0)
    return {"Not used yet", false,
            "No Claude Code session on this computer has used it. Codex and Cursor don't record skill use."};
  SkillUseChip chip;
  chip.text = use->count == 1 ? "Used once" : "Used " + std::to_string(use->count) + " times";
  chip.used = true;
  if (use->lastUsed)
    chip.help = "Last used " + dateText(*use->lastUsed, DateTextStyle::abbreviatedDate) + " in Claude Code";
  return chip;
}

}  // namespace lanternwick
