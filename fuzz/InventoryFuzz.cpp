// Feeds arbitrary bytes to the inventory's readers as one configuration file:
// the first byte picks which file (the settings that hold hooks, a server
// list in JSON, with comments or in TOML, a skill, a subagent, an instruction
// file), the rest is its text. The built-in rule pack says where each tool
// keeps its servers and hooks. Beyond not crashing, it checks what the lists
// rely on: every entry points into the file it came from (its path, a line
// the file has), names one of the file's tools, and the lists come sorted as
// promised; a file collected twice gives each entry twice.

#include "LanternwickKit/Config/Inventory.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

const RulePack& builtInPack() {
  static const RulePack pack = [] {
    std::ifstream in(LW_RULE_PACK_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto decoded = RulePack::decode(text.str());
    check(decoded.has_value());
    return *decoded;
  }();
  return pack;
}

struct Shape {
  std::string path;
  std::string tool;
  std::optional<PathKind> kind;
  std::optional<std::string> project;
};

const Shape shapes[] = {
    {"/home/u/.claude/settings.json", "claude-code", PathKind::settings, std::nullopt},
    {"/home/u/.claude.json", "claude-code", PathKind::appState, std::nullopt},
    {"/home/u/code/p/.mcp.json", "claude-code", PathKind::mcp, "/home/u/code/p"},
    {"/home/u/code/p/.cursor/mcp.json", "cursor", PathKind::mcp, "/home/u/code/p"},
    {"/home/u/.codex/config.toml", "codex", PathKind::settings, std::nullopt},
    {"/home/u/.gemini/settings.json", "gemini-cli", PathKind::settings, std::nullopt},
    {"/home/u/.claude/skills/tidy/SKILL.md", "claude-code", PathKind::skills, std::nullopt},
    {"/home/u/.claude/agents/reviewer.md", "claude-code", PathKind::agents, std::nullopt},
    {"/home/u/code/p/CLAUDE.md", "claude-code", PathKind::instructions, "/home/u/code/p"},
};

template <class Record, class Less>
bool sortedBy(const std::vector<Record>& records, const Less& less) {
  return std::is_sorted(records.begin(), records.end(), less);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Shape& shape = shapes[data[0] % std::size(shapes)];
  const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  const SourceFile file{shape.path, contents, std::nullopt, {shape.tool}, shape.project};
  std::map<std::string, PathKind> kinds;
  if (shape.kind) kinds[shape.path] = *shape.kind;

  const Inventory inventory = Inventory::collect(std::vector<SourceFile>{file}, kinds, builtInPack());
  // Lines as any of the parsers may count them: a CR alone ends one too.
  int64_t lines = 1;
  for (std::size_t at = 0; at < contents.size(); ++at) {
    if (contents[at] == '\n' || (contents[at] == '\r' && contents.substr(at + 1, 1) != "\n")) ++lines;
  }
  for (const Inventory::MCPServer& server : inventory.mcpServers) {
    check(server.path == shape.path && server.tool == shape.tool);
    check(server.line >= 1 && server.line <= lines);
    check(!server.name.empty());
  }
  for (const Inventory::Hook& hook : inventory.hooks) {
    check(hook.path == shape.path && hook.tool == shape.tool);
    check(hook.line >= 1 && hook.line <= lines);
  }
  std::size_t items = 0;
  for (const auto* list : {&inventory.skills, &inventory.subagents, &inventory.instructions}) {
    for (const Inventory::Item& item : *list) {
      check(item.path == shape.path && item.tools == std::vector<std::string>{shape.tool});
      ++items;
    }
  }
  // A skill, subagent or instruction file is one item at the most, whatever it holds.
  check(items <= 1);

  check(sortedBy(inventory.mcpServers, [](const Inventory::MCPServer& a, const Inventory::MCPServer& b) {
    if (auto order = textCompare(a.name, b.name); order != 0) return order < 0;
    return textCompare(a.tool, b.tool) < 0;
  }));
  check(sortedBy(inventory.hooks, [](const Inventory::Hook& a, const Inventory::Hook& b) {
    if (auto order = textCompare(a.tool, b.tool); order != 0) return order < 0;
    return textCompare(a.event, b.event) < 0;
  }));

  const Inventory twice = Inventory::collect(std::vector<SourceFile>{file, file}, kinds, builtInPack());
  check(twice.mcpServers.size() == 2 * inventory.mcpServers.size());
  check(twice.hooks.size() == 2 * inventory.hooks.size());
  check(twice.skills.size() + twice.subagents.size() + twice.instructions.size() == 2 * items);
  return 0;
}
