#pragma once

// What the inventory page, its MCP server cards and its sharing show, as
// pure functions of the inventory, the check results and the share plans:
// texts, orders, choices and counts. Tool names come in through `ToolNaming`
// so these stay free of the model.

#include "LanternwickKit/Config/ConfigFixer.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/Config/MCPChecker.hpp"
#include "LanternwickKit/Config/SharePlan.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct ToolNaming {
  std::function<std::string(std::string_view id)> name;
  // One name alone, "A and B", or "A, B, and C".
  std::function<std::string(const std::vector<std::string>& ids)> names;
};

// The kinds the page lists, in tile order.
enum class InventoryKind { mcp, hooks, skills, subagents, instructions, files };
inline constexpr std::array<InventoryKind, 6> inventoryKinds{InventoryKind::mcp,          InventoryKind::hooks,
                                                             InventoryKind::skills,       InventoryKind::subagents,
                                                             InventoryKind::instructions, InventoryKind::files};
// "MCP Servers", "Hooks", … : the kind's stable name (what the kit's kind= takes, lowercased).
std::string_view inventoryKindKey(InventoryKind kind);
// "MCP servers", "Hooks", …
std::string_view inventoryKindTitle(InventoryKind kind);
std::string_view inventoryKindSymbol(InventoryKind kind);
std::optional<InventoryKind> inventoryKindFromKey(std::string_view key);
// "Filter MCP servers", "Filter hooks", …
std::string inventorySearchPrompt(InventoryKind kind);
// The title an empty list shows, with and without a search.
std::string inventoryEmptyTitle(InventoryKind kind, std::string_view search);
std::string inventoryEmptyMessage(std::string_view search);

// Whether a record with these fields passes the search (empty: always).
bool inventoryMatches(std::string_view search, std::initializer_list<std::string_view> fields);

// Where a hook's command is written, as its row shows it:
// "~/.claude/settings.json:12".
std::string hookPlaceText(const Inventory::Hook& hook, std::string_view home);

// The tile's count, from the whole inventory and report, never the search.
int inventoryTileCount(InventoryKind kind, const std::optional<DoctorReport>& report);

// The MCP servers' names in card order: a file browser's order, ignoring
// case, digits by value; names alike under it by their raw text.
bool mcpNamePrecedes(const std::string& a, const std::string& b);

// One card: a name, the entries the search shows and every entry of the name.
struct MCPCardGroup {
  std::string name;
  std::vector<Inventory::MCPServer> shown;
  std::vector<Inventory::MCPServer> all;

  bool operator==(const MCPCardGroup&) const = default;
};
std::vector<MCPCardGroup> mcpCardGroups(const std::vector<Inventory::MCPServer>& servers, std::string_view search);

// "Works", "Works: github 1.2.0, 12 tools", …
std::string mcpWorksText(const MCPCheckResult& result);

// One way to make a name's entries match: copy the source's setup to targets.
struct MCPSyncChoice {
  Inventory::MCPServer source;
  std::vector<std::string> targets;
  // The sentence why a copy to the (one) target can't run: the choice is
  // shown, not offered.
  std::optional<std::string> unavailable;

  bool operator==(const MCPSyncChoice&) const = default;
  std::string id() const;
};

// Each distinct setup, from the first entry that has it, offered to every
// copy target that lacks exactly that setup under this name; a target in
// `unavailable` gets a choice of its own that carries the reason.
std::vector<MCPSyncChoice> mcpSyncChoices(const std::vector<Inventory::MCPServer>& entries,
                                          const std::vector<std::string>& copyTargets,
                                          const std::map<std::string, std::string>& unavailable = {});
// "Use Claude Code's setup in Codex", and for a choice that can't run what
// it needs: "Use Claude Code's setup in Codex (needs the codex command)".
std::string mcpChoiceTitle(const MCPSyncChoice& choice, const ToolNaming& naming);
std::string mcpSyncNote(const std::vector<std::string>& targets);
// The target's own entry, which a copy replaces: its first among every entry.
std::optional<Inventory::MCPServer> mcpExistingEntry(const std::vector<Inventory::MCPServer>& entries,
                                                     const std::string& target);

// A card's header facts.
bool mcpCardIsRemote(const std::vector<Inventory::MCPServer>& entries);
bool mcpCardAllSame(const std::vector<Inventory::MCPServer>& entries);

// A card's agreement chip, from its entries as they are now (a copy that
// failed changed nothing, so it reads as before): none below two shown
// entries; "Set up differently" when they differ; "Not set up in Codex" when
// they agree but a copy target has no entry of the name; else "Same
// everywhere", the only one that is `same`.
struct MCPAgreementLook {
  std::string text;
  bool same = false;

  bool operator==(const MCPAgreementLook&) const = default;
};
std::optional<MCPAgreementLook> mcpAgreement(const std::vector<Inventory::MCPServer>& shown,
                                             const std::vector<Inventory::MCPServer>& all,
                                             const std::vector<std::string>& copyTargets, const ToolNaming& naming);

// An entry's scope line: its text, symbol and help.
struct MCPScopeLook {
  std::string text;
  std::string symbol;
  std::string help;

  bool operator==(const MCPScopeLook&) const = default;
};
MCPScopeLook mcpScope(const Inventory::MCPServer& entry, std::string_view home);

// Sharing.
struct ShareDialogText {
  std::string title;
  std::string message;  // lines joined with line feeds
  std::string button;   // "Share" or "Replace and Share"

  bool operator==(const ShareDialogText&) const = default;
};
// The tools a share reaches, as one text.
std::string shareReachText(const SharePlan& plan, const ToolNaming& naming);
// `sourceText` is the source file as read now, or none when it can't be read.
ShareDialogText shareDialogText(const SharePlan& plan, const Inventory::Item& item, const ToolNaming& naming,
                                std::string_view home, const std::optional<std::string>& sourceText);
// The status line after a share: the one copy's summary or "Shared to N places.".
std::string sharedText(const std::vector<ConfigFixer::Applied>& records);

// The item lists' chips.
// How many of the whole list's items carry each name.
std::map<std::string, int> sameNameCounts(const std::vector<Inventory::Item>& items);
std::string duplicateChipText(int count);
struct SkillUseChip {
  std::string text;
  bool used = false;  // green; else the secondary tint
  std::string help;

  bool operator==(const SkillUseChip&) const = default;
};
// Only while the transcripts are loaded.
SkillUseChip skillUseChip(const std::optional<SkillUse>& use);

}  // namespace lanternwick
