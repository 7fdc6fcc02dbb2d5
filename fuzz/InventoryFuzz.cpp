// Feeds arbitrary bytes to the inventory's readers as one configuration file:
// the first byte picks which file (the settings that hold hooks, a server
// list in JSON, with comments or in TOML, a skill, a subagent, an instruction
// file), the rest is its text. The built-in rule pack says where each tool
// keeps its servers and hooks. Beyond not crashing, it checks what the lists
// rely on: every entry points into the file it came from (its path, a line
// the file has), names one of the file's tools, and the lists come sorted as
// promised; a file collected twice gives each entry twice. It also checks
// which entries are found: the input written into a well-formed file of the
// same kind (as a server's command, a hook's command, a skill's or
// subagent's body, an instruction file's text) gives exactly the entry
// written, with what was written.

#include "LanternwickKit/Config/Inventory.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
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

// What a well-formed file of a shape holds: a server, a hook or an item.
enum class Holds { server, hook, item };

struct Shape {
  std::string path;
  std::string tool;
  std::optional<PathKind> kind;
  std::optional<std::string> project;
  Holds holds;
};

const Shape shapes[] = {
    {"/home/u/.claude/settings.json", "claude-code", PathKind::settings, std::nullopt, Holds::hook},
    {"/home/u/.claude.json", "claude-code", PathKind::appState, std::nullopt, Holds::server},
    {"/home/u/code/p/.mcp.json", "claude-code", PathKind::mcp, "/home/u/code/p", Holds::server},
    {"/home/u/code/p/.cursor/mcp.json", "cursor", PathKind::mcp, "/home/u/code/p", Holds::server},
    {"/home/u/.codex/config.toml", "codex", PathKind::settings, std::nullopt, Holds::server},
    {"/home/u/.gemini/settings.json", "gemini-cli", PathKind::settings, std::nullopt, Holds::server},
    {"/home/u/.claude/skills/tidy/SKILL.md", "claude-code", PathKind::skills, std::nullopt, Holds::item},
    {"/home/u/.claude/agents/reviewer.md", "claude-code", PathKind::agents, std::nullopt, Holds::item},
    {"/home/u/code/p/CLAUDE.md", "claude-code", PathKind::instructions, "/home/u/code/p", Holds::item},
};

// The bytes as a JSON string whose every byte outside printable ASCII is a
// \u00XX escape, and the text that string reads back as (each such byte the
// character of the same number, in UTF-8).
std::string jsonString(std::string_view bytes, std::string& reads) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
    if (byte < 0x80) {
      reads += c;
    } else {
      reads += static_cast<char>(0xc0 | (byte >> 6));
      reads += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return out + "\"";
}

// A name any of the formats takes as a bare key (quoted in YAML, which would
// read "-0" as a number): the input's letters, digits,
// "-" and "_", at most 24 of them.
std::string nameFrom(std::string_view bytes) {
  std::string name;
  for (const char c : bytes) {
    if (name.size() < 24 &&
        ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      name += c;
  }
  return name.empty() ? "s" : name;
}

// The input written into a well-formed file of the shape's kind: exactly
// the entry written is found, with what was written. A skill, subagent or
// instruction file is the input itself (after a front matter), so it is
// checked only when the input alone was collected: a text the Markdown
// reader refuses is passed over.
void checkWrittenEntry(const Shape& shape, const std::map<std::string, PathKind>& kinds, std::string_view contents,
                       bool collectedAlone) {
  const std::string name = nameFrom(contents);
  std::string reads;
  std::string text;
  switch (shape.holds) {
    case Holds::server:
      text = shape.tool == "codex"
                 ? "[mcp_servers." + name + "]\ncommand = \"run\"\n"
                 : "{\"mcpServers\": {\"" + name + "\": {\"command\": " + jsonString(contents, reads) + "}}}";
      break;
    case Holds::hook:
      text =
          "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": " + jsonString(contents, reads) +
          "}]}]}}";
      break;
    case Holds::item:
      text = shape.kind == PathKind::instructions
                 ? std::string(contents)
                 : "---\nname: \"" + name + "\"\ndescription: d\n---\n" + std::string(contents);
      break;
  }
  const SourceFile file{shape.path, text, std::nullopt, {shape.tool}, shape.project};
  const Inventory inventory = Inventory::collect(std::vector<SourceFile>{file}, kinds, builtInPack());
  const std::size_t items = inventory.skills.size() + inventory.subagents.size() + inventory.instructions.size();
  switch (shape.holds) {
    case Holds::server:
      check(inventory.mcpServers.size() == 1 && inventory.hooks.empty() && items == 0);
      check(inventory.mcpServers[0].name == name && inventory.mcpServers[0].tool == shape.tool);
      check(inventory.mcpServers[0].path == shape.path && inventory.mcpServers[0].line == 1);
      break;
    case Holds::hook:
      check(inventory.hooks.size() == 1 && inventory.mcpServers.empty() && items == 0);
      check(inventory.hooks[0].event == "Stop" && inventory.hooks[0].command == reads && inventory.hooks[0].line == 1);
      break;
    case Holds::item: {
      if (!collectedAlone) break;
      const auto& list = shape.kind == PathKind::skills   ? inventory.skills
                         : shape.kind == PathKind::agents ? inventory.subagents
                                                          : inventory.instructions;
      check(list.size() == 1 && items == 1 && inventory.mcpServers.empty() && inventory.hooks.empty());
      check(list[0].path == shape.path);
      if (shape.kind != PathKind::instructions) check(list[0].name == name && list[0].detail == "d");
      break;
    }
  }
}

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
    // A project's file ties its servers to its own project, whatever folder it names.
    check(server.fromProjectFile == shape.project.has_value());
    if (shape.project) check(server.project == shape.project);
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

  checkWrittenEntry(shape, kinds, contents, items == 1);
  return 0;
}
