/*
 * Gathers servers, hooks, skills, subagents and instruction files from parsed configuration files
 * into one sorted inventory. Both collect() overloads compile the pack's selectors once, let
 * worker threads turn each file into its own partial Inventory through collectFile(), and then
 * hand the parts to joined(). addFile() picks the route by path kind: Markdown items and
 * instruction files are recorded directly, and other files are searched with the selectors of each
 * tool they belong to. Parts are joined in file order before a stable sort, so the result doesn't
 * depend on thread timing.
 */
#include "LanternwickKit/Config/Inventory.hpp"

#include "LanternwickKit/Platform/LocalizedOrder.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Document/Selector.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <iterator>

namespace lanternwick {

namespace {

// A missing key and a value that isn't text give the same empty result, so callers can pass a
// lookup straight in.
OptionalView<std::string_view> textOf(const Node* node) {
  return node != nullptr ? node->value.stringValue() : OptionalView<std::string_view>();
}

// "reviewer" for ".../reviewer.md": the name without the part from its last dot on.
std::string withoutExtension(std::string name) {
  // Only the last extension goes: "a.b.md" becomes "a.b", and a name without a dot is left alone.
  if (std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// Lines that hold something; a blank line, and the carriage return of a
// Windows line ending, don't count.
std::size_t nonEmptyLineCount(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) ++count;
    // Ends the loop on a last line without a line feed. A text that does end in one is emptied by
    // remove_prefix instead, so "a\n" counts 1 line, and "a\n\nb" counts 2. A line of spaces still
    // counts.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return count;
}

std::string lineCountText(std::size_t count) {
  if (count == 0) return "Empty";
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// A skill is named after its folder, a subagent after its file; the front
// matter's "name" wins, and its "description" is the detail.
Inventory::Item markdownItem(const SourceFile& file, const MarkdownDocument& document, PathKind kind) {
  Inventory::Item item;
  // .../skills/pdf/SKILL.md gives "pdf", while .../agents/reviewer.md gives "reviewer".
  item.name = kind == PathKind::skills ? lastPathComponent(parentFolder(file.path))
                                       : withoutExtension(lastPathComponent(file.path));
  if (document.frontMatter) {
    // A missing name, or one that isn't text, leaves the name taken from the path.
    if (const OptionalView<std::string_view> name = textOf(document.frontMatter->value.lookup("name")))
      item.name = *name;
    if (const OptionalView<std::string_view> description = textOf(document.frontMatter->value.lookup("description"))) {
      item.detail = *description;
    }
  }
  item.tools = file.tools;
  item.path = file.path;
  return item;
}

// Only the last part of the project's path is shown: a file in /w/app reads "app/AGENTS.md". A
// file without a project root reads "~/AGENTS.md", whatever folder below home it lies in.
Inventory::Item instructionItem(const SourceFile& file) {
  std::string folder = file.projectRoot ? lastPathComponent(*file.projectRoot) + "/" : std::string("~/");
  return Inventory::Item{folder + lastPathComponent(file.path), lineCountText(nonEmptyLineCount(file.contents)),
                         file.tools, file.path};
}

// Only the user's own state file (~/.claude.json) keeps per-project servers,
// under "projects" and then the project's folder. Anywhere else that key is
// the file's own text: a project's file that named another folder there
// would have its entries pass for the user's and run in that folder.
bool holdsProjectSections(const SourceFile& file, std::optional<PathKind> kind) {
  return !file.projectRoot && kind == PathKind::appState;
}

// Runs each of the tool's server selectors over the whole document and records the matches that
// are objects. A selector text that didn't compile is skipped without affecting the others.
void collectServers(Inventory& inventory, const SourceFile& file, std::optional<PathKind> kind, const Node& root,
                    const ToolSpec& tool, const Inventory::Selectors& selectors) {
  if (!tool.inventory || !tool.inventory->mcpServers) return;
  const bool sections = holdsProjectSections(file, kind);
  for (const std::string& text : *tool.inventory->mcpServers) {
    const Selector* selector = selectors.get(text);
    if (selector == nullptr) continue;
    for (const Selector::Match& match : selector->matches(root)) {
      const Value& entry = match.node->value;
      if (!entry.isObject()) continue;
      // A match at projects, /w/app, mcpServers, db has path[0] "projects" and the folder in
      // path[1], which is used as the project below. The length test also guarantees that path[1]
      // exists.
      const bool inSection = match.path.size() >= 3 && match.path[0] == "projects";
      if (inSection && !sections) continue;
      // A "servers" object that is itself no server is a container of servers.
      if (match.key == "servers" && entry.lookup("type") == nullptr && entry.lookup("command") == nullptr &&
          entry.lookup("url") == nullptr) {
        continue;
      }
      Inventory::MCPServer server;
      server.name = match.key.value_or("?");
      server.tool = tool.id;
      server.target = Inventory::targetText(entry);
      server.path = file.path;
      server.line = match.keyLocation ? match.keyLocation->line : match.node->location().line;
      // A section match gets this far only when the file has no project root, so the two sources
      // of the project never compete.
      server.project = inSection ? std::optional(match.path[1]) : file.projectRoot;
      // Stays false for a server from a per-project section: it has a project, but the file that
      // defines it is the user's own.
      server.fromProjectFile = file.projectRoot.has_value();
      server.definition = MCPDefinition::parse(*match.node);
      inventory.mcpServers.push_back(std::move(server));
    }
  }
}

// Works in two levels. The event selectors find objects whose keys are event names, and the
// command selector then runs on each event's value, not on the document root. For a matched object
// {"Stop": [...]}, "Stop" must be among the tool's known events before its value is searched. A
// tool lacking either kind of selector adds no hooks.
void collectHooks(Inventory& inventory, const SourceFile& file, const Node& root, const ToolSpec& tool,
                  const Inventory::Selectors& selectors) {
  if (!tool.inventory || !tool.inventory->hookCommands || !tool.inventory->hookEvents) return;
  const Selector* commands = selectors.get(*tool.inventory->hookCommands);
  if (commands == nullptr) return;
  for (const std::string& text : *tool.inventory->hookEvents) {
    const Selector* events = selectors.get(text);
    if (events == nullptr) continue;
    for (const Selector::Match& match : events->matches(root)) {
      const OptionalView<Value::Members> members = match.node->value.objectMembers();
      if (!members) continue;
      for (const Member& member : *members) {
        // Event names compare exactly: a misspelled event never runs.
        if (std::find(tool.hookEvents.begin(), tool.hookEvents.end(), member.key()) == tool.hookEvents.end()) continue;
        for (const Selector::Match& command : commands->matches(member.value)) {
          const OptionalView<std::string_view> commandText = command.node->value.stringValue();
          if (!commandText) continue;
          // The fields are filled by position, and four of them are strings, so reordering Hook's
          // members would still compile while mixing up their contents.
          inventory.hooks.push_back(Inventory::Hook{std::string(member.key()), std::string(*commandText), tool.id,
                                                    file.path, command.node->location().line});
        }
      }
    }
  }
}

// The order of the branches matters: skill, subagent and instruction files return early and are
// never searched for servers or hooks. Instructions use the raw contents, yet still need a
// document that parsed.
void addFile(Inventory& inventory, const SourceFile& file, const std::expected<ParsedDocument, ParseError>& parsed,
             std::optional<PathKind> kind, const RulePack& pack, const Inventory::Selectors& selectors) {
  if (!parsed) return;

  if (kind == PathKind::skills || kind == PathKind::agents) {
    if (const MarkdownDocument* document = parsed->markdown()) {
      (*kind == PathKind::skills ? inventory.skills : inventory.subagents)
          .push_back(markdownItem(file, *document, *kind));
    }
    return;
  }
  if (kind == PathKind::instructions) {
    inventory.instructions.push_back(instructionItem(file));
    return;
  }

  const Node* root = parsed->root();
  if (root == nullptr) return;
  // A file shared by two tools is searched once for each, so the same entry can appear twice, told
  // apart by its tool.
  for (const std::string& toolID : file.tools) {
    const ToolSpec* tool = pack.tool(toolID);
    if (tool == nullptr || !tool->inventory) continue;
    collectServers(inventory, file, kind, *root, *tool, selectors);
    collectHooks(inventory, file, *root, *tool, selectors);
  }
}

bool textBefore(std::string_view a, std::string_view b) { return textCompare(a, b) == std::strong_ordering::less; }

// A stable sort that moves each record once: records that carry a whole
// server definition are slow to move about as a merge sort does.
template <class Record, class Less>
void stableSortInPlace(std::vector<Record>& records, const Less& less) {
  std::vector<std::size_t> order(records.size());
  for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return less(records[a], records[b]); });
  std::vector<Record> sorted;
  sorted.reserve(records.size());
  for (std::size_t index : order) sorted.push_back(std::move(records[index]));
  records = std::move(sorted);
}

// Records that compare equal keep the order in which joined() appended them, which is file order
// and, within a file, the order they were found in.
void sortInventory(Inventory& inventory) {
  stableSortInPlace(inventory.mcpServers, [](const Inventory::MCPServer& a, const Inventory::MCPServer& b) {
    if (auto order = textCompare(a.name, b.name); order != 0) return order < 0;
    return textBefore(a.tool, b.tool);
  });
  stableSortInPlace(inventory.hooks, [](const Inventory::Hook& a, const Inventory::Hook& b) {
    if (auto order = textCompare(a.tool, b.tool); order != 0) return order < 0;
    if (auto order = textCompare(a.event, b.event); order != 0) return order < 0;
    return textBefore(a.path, b.path);
  });
  auto byName = [](const Inventory::Item& a, const Inventory::Item& b) {
    return localizedStandardCompare(a.name, b.name) < 0;
  };
  stableSortInPlace(inventory.skills, byName);
  stableSortInPlace(inventory.subagents, byName);
  stableSortInPlace(inventory.instructions, byName);
}

// An element of a command line: a text as it stands, anything else as its
// compact JSON text.
std::vector<std::string> elementTexts(const Node* node) {
  // Anything but an array gives an empty list; targetText() relies on that to tell a command
  // written as an array from one written as text.
  std::vector<std::string> texts;
  if (node == nullptr) return texts;
  if (const OptionalView<Value::Elements> elements = node->value.arrayElements()) {
    for (const Node& element : *elements) texts.push_back(element.value.plainText());
  }
  return texts;
}

}  // namespace

// The project is part of the key because one state file can define the same server name in several
// project sections. Without a project its place stays empty, as in "tool|path||name".
std::string Inventory::MCPServer::id() const { return tool + "|" + path + "|" + project.value_or("") + "|" + name; }

// The line keeps the same command apart when it is written on different lines of one file.
std::string Inventory::Hook::id() const { return tool + "|" + path + "|" + std::to_string(line) + "|" + command; }

bool Inventory::isEmpty() const {
  return mcpServers.empty() && hooks.empty() && skills.empty() && subagents.empty() && instructions.empty();
}

// A text that fails to compile is stored as an empty entry, so tools sharing that text don't parse
// it again.
Inventory::Selectors::Selectors(const RulePack& pack) {
  auto add = [this](const std::string& text) {
    if (compiled_.contains(text)) return;
    auto parsed = Selector::parse(text);
    compiled_.emplace(text, parsed ? std::optional(std::move(*parsed)) : std::nullopt);
  };
  for (const ToolSpec& tool : pack.tools) {
    if (!tool.inventory) continue;
    if (tool.inventory->mcpServers) {
      for (const std::string& text : *tool.inventory->mcpServers) add(text);
    }
    if (tool.inventory->hookCommands) add(*tool.inventory->hookCommands);
    if (tool.inventory->hookEvents) {
      for (const std::string& text : *tool.inventory->hookEvents) add(text);
    }
  }
}

// Gives null both for a text that didn't compile and for one the pack never named. The pointer
// leads into the map, so it is valid only while this Selectors lives.
const Selector* Inventory::Selectors::get(const std::string& text) const {
  auto found = compiled_.find(text);
  return found != compiled_.end() && found->second ? &*found->second : nullptr;
}

Inventory Inventory::collectFile(const SourceFile& file, const std::expected<ParsedDocument, ParseError>& parsed,
                                 std::optional<PathKind> kind, const RulePack& pack, const Selectors& selectors) {
  Inventory part;
  addFile(part, file, parsed, kind, pack, selectors);
  return part;
}

// Takes the parts by value and moves their records out. The caller must pass the parts in file
// order, since the stable sort settles ties by it.
Inventory Inventory::joined(std::vector<Inventory> parts) {
  Inventory inventory;
  auto append = [](auto& into, auto& from) {
    std::move(from.begin(), from.end(), std::back_inserter(into));
  };
  for (Inventory& part : parts) {
    append(inventory.mcpServers, part.mcpServers);
    append(inventory.hooks, part.hooks);
    append(inventory.skills, part.skills);
    append(inventory.subagents, part.subagents);
    append(inventory.instructions, part.instructions);
  }
  sortInventory(inventory);
  return inventory;
}

namespace {

// A path that isn't in the map has no kind: addFile() then searches it with the selectors, and its
// project sections are refused.
std::optional<PathKind> kindOf(const std::map<std::string, PathKind>& kinds, const std::string& path) {
  auto found = kinds.find(path);
  return found != kinds.end() ? std::optional(found->second) : std::nullopt;
}

// Files are looked at side by side, each into its own part.
template <class Files, class Look>
Inventory collectInParts(const Files& files, const RulePack& pack, const Look& look) {
  // Compiled before the threads start and only read by them.
  const Inventory::Selectors selectors(pack);
  // Sized up front so that each task writes only its own slot; appending from several threads
  // would race and lose the file order.
  std::vector<Inventory> parts(files.size());
  forEachConcurrently(files.size(), Inventory::collectThreads,
                      [&](std::size_t index) { parts[index] = look(files[index], selectors); });
  return Inventory::joined(std::move(parts));
}

}  // namespace

Inventory Inventory::collect(const std::vector<SourceFile>& files, const std::map<std::string, PathKind>& kinds,
                             const RulePack& pack) {
  return collectInParts(files, pack, [&](const SourceFile& file, const Selectors& selectors) {
    // Parsing happens inside the task, so it is spread over the threads too.
    return collectFile(file, RuleEngine::parse(file), kindOf(kinds, file.path), pack, selectors);
  });
}

Inventory Inventory::collect(const std::vector<ParsedFile>& files, const std::map<std::string, PathKind>& kinds,
                             const RulePack& pack) {
  return collectInParts(files, pack, [&](const ParsedFile& file, const Selectors& selectors) {
    return collectFile(file.file, file.result, kindOf(kinds, file.file.path), pack, selectors);
  });
}

// An address wins: an entry with both "url" and "command" shows only the address. Otherwise the
// command may be text or an array: ["npx", "-y", "srv"] with args ["--v"] gives the head "npx" and
// the rest "-y", "srv", "--v", joined by spaces after masking. An entry with no usable command
// starts with "?", still followed by its arguments.
std::string Inventory::targetText(const Value& entry) {
  for (std::string_view key : {"url", "serverUrl", "httpUrl"}) {
    if (const OptionalView<std::string_view> address = textOf(entry.lookup(key))) return maskValue(*address);
  }

  const Node* commandNode = entry.lookup("command");
  std::vector<std::string> commandList = elementTexts(commandNode);
  std::string head;
  std::vector<std::string> rest;
  if (const OptionalView<std::string_view> command = textOf(commandNode)) {
    head = *command;
  } else if (!commandList.empty()) {
    head = commandList.front();
  } else {
    head = "?";
  }
  // The array's tail and "args" go to maskArguments() as one list, so a flag that ends the first
  // and a value that starts the second stay neighbours. The emptiness test is needed because
  // begin() + 1 is not valid on an empty list.
  if (!commandList.empty()) rest.assign(commandList.begin() + 1, commandList.end());
  for (std::string& argument : elementTexts(entry.lookup("args"))) rest.push_back(std::move(argument));

  // The program is never a flag; a secret written into it ("API_KEY=… node
  // server.js" as one text) is masked all the same.
  std::string line = maskValue(head);
  for (const std::string& word : maskArguments(rest)) {
    line += ' ';
    line += word;
  }
  return line;
}

std::string Inventory::maskValue(std::string_view value) { return maskSecretValue(value); }

}  // namespace lanternwick
