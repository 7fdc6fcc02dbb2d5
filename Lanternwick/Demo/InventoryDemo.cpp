// The inventory's fixture keys: what the check's report lists as set up
// (servers, hooks, skills, subagents, instruction files) and the last MCP
// check results by server name and tool.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {
namespace {

// A server entry as a fixture gives it: a command line or an address.
struct DemoMCPServer {
  std::string name;
  std::string tool;
  std::string path;
  // Where the entry stands in the file at path; server() copies it unchanged.
  int64_t line = 1;
  std::optional<std::string> project;
  // An entry may give both a command and a url. server() copies both into the definition, but the
  // url alone then becomes the target.
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::optional<std::string> url;
};

// The parameter carries only a type, so the fields can be asked for without a record. Lookup finds
// the overload through the namespace of the template argument, so it must stay in the same
// namespace as DemoMCPServer.
constexpr auto jsonFields(std::type_identity<DemoMCPServer>) {
  return std::tuple{
      requiredKey("name", &DemoMCPServer::name),       requiredKey("tool", &DemoMCPServer::tool),
      requiredKey("path", &DemoMCPServer::path),       keyOrEmpty("line", &DemoMCPServer::line),
      optionalKey("project", &DemoMCPServer::project), optionalKey("command", &DemoMCPServer::command),
      keyOrEmpty("args", &DemoMCPServer::args),        optionalKey("url", &DemoMCPServer::url),
  };
}

// The inventory's own records, read field by field (their jsonFields
// would have to live beside them, and only the kit reads them).
struct DemoHook : Inventory::Hook {};

// DemoHook adds no members, so these pointers name the ones it inherits from Inventory::Hook.
constexpr auto jsonFields(std::type_identity<DemoHook>) {
  return std::tuple{
      requiredKey("event", &DemoHook::event), requiredKey("command", &DemoHook::command),
      requiredKey("tool", &DemoHook::tool),   requiredKey("path", &DemoHook::path),
      keyOrEmpty("line", &DemoHook::line),
  };
}

// One record serves skills, subagents and instruction files, which differ only in the list they
// end up in.
struct DemoItem : Inventory::Item {};

constexpr auto jsonFields(std::type_identity<DemoItem>) {
  return std::tuple{
      requiredKey("name", &DemoItem::name),
      keyOrEmpty("detail", &DemoItem::detail),
      keyOrEmpty("tools", &DemoItem::tools),
      requiredKey("path", &DemoItem::path),
  };
}

// Copies each element into its base type, which cuts off whatever the derived record adds. Nothing
// is lost while DemoHook and DemoItem stay empty; a member added to them would be dropped here.
// Record can't be deduced and has to be named by the caller.
template <typename Record, typename Read>
std::vector<Record> records(const std::vector<Read>& read) {
  return std::vector<Record>(read.begin(), read.end());
}

struct DemoInventory {
  std::vector<DemoMCPServer> mcpServers;
  std::vector<DemoHook> hooks;
  std::vector<DemoItem> skills;
  std::vector<DemoItem> subagents;
  std::vector<DemoItem> instructions;
};

constexpr auto jsonFields(std::type_identity<DemoInventory>) {
  return std::tuple{
      keyOrEmpty("mcpServers", &DemoInventory::mcpServers),
      keyOrEmpty("hooks", &DemoInventory::hooks),
      keyOrEmpty("skills", &DemoInventory::skills),
      keyOrEmpty("subagents", &DemoInventory::subagents),
      keyOrEmpty("instructions", &DemoInventory::instructions),
  };
}

// A check result of the entry with this name and tool.
struct DemoMCPResult {
  std::string name;
  std::string tool;
  // readMcpResults compares the last three words and takes every other text as passed. The message
  // is used for "failed" and "cannotCheck"; server, version and tools only for a passed check.
  std::string kind;  // "ok", "failed", "cannotCheck", "needsSignIn"
  std::optional<std::string> server;
  std::optional<std::string> version;
  std::optional<int64_t> tools;
  std::string message;
};

constexpr auto jsonFields(std::type_identity<DemoMCPResult>) {
  return std::tuple{
      requiredKey("name", &DemoMCPResult::name),       requiredKey("tool", &DemoMCPResult::tool),
      requiredKey("kind", &DemoMCPResult::kind),       optionalKey("server", &DemoMCPResult::server),
      optionalKey("version", &DemoMCPResult::version), optionalKey("tools", &DemoMCPResult::tools),
      keyOrEmpty("message", &DemoMCPResult::message),
  };
}

// A text beginning "~/" lies in the kit's home.
std::string inHome(const std::string& text, const std::string& home) {
  // Dropping only the "~" keeps the slash: "~/work" with home "/Users/demo" gives
  // "/Users/demo/work". A lone "~" or "~name/work" stays as it is.
  return text.starts_with("~/") ? home + text.substr(1) : text;
}

// Turns a fixture entry into the inventory's own record, with the home filled in before anything
// is compared or joined.
Inventory::MCPServer server(const DemoMCPServer& read, const std::string& home) {
  Inventory::MCPServer entry;
  entry.name = read.name;
  entry.tool = read.tool;
  entry.path = inHome(read.path, home);
  entry.line = read.line;
  // Path and project must both be in full form before the comparison below. Without a project the
  // entry never counts as a project's own.
  if (read.project) entry.project = inHome(*read.project, home);
  // A fixture's file inside its project is one of the project's own.
  entry.fromProjectFile = entry.project && isSameOrInside(entry.path, *entry.project);
  if (read.command) entry.definition.command = inHome(*read.command, home);
  // Only an argument that begins with "~/" changes; "--dir=~/work" is passed on as written.
  for (const std::string& argument : read.args) entry.definition.args.push_back(inHome(argument, home));
  entry.definition.url = read.url;
  if (read.url) {
    entry.target = *read.url;
  } else {
    // Joins the expanded parts with spaces: command "npx" with arguments "-y" and "~/pkg" and home
    // "/h" gives "npx -y /h/pkg". With neither command nor arguments the target is empty.
    entry.target = entry.definition.command.value_or("");
    for (const std::string& argument : entry.definition.args) entry.target += " " + argument;
  }
  return entry;
}

}  // namespace

void readInventory(const DecodingNode& value, DemoSetup& setup) {
  DemoInventory read;
  decodeInto(value, read);
  // Decoding happens at once, but the home and the services come from the harness, so the rest
  // waits in a step.
  setup.steps.push_back([read = std::move(read)](ModelHarness& harness) {
    const std::string& home = harness.home();
    Inventory inventory;
    for (const DemoMCPServer& entry : read.mcpServers) inventory.mcpServers.push_back(server(entry, home));
    inventory.hooks = records<Inventory::Hook>(read.hooks);
    // These are copies, so the decoded records held by the step keep their "~/" texts.
    for (auto& hook : inventory.hooks) {
      hook.path = inHome(hook.path, home);
      hook.command = inHome(hook.command, home);
    }
    inventory.skills = records<Inventory::Item>(read.skills);
    inventory.subagents = records<Inventory::Item>(read.subagents);
    inventory.instructions = records<Inventory::Item>(read.instructions);
    // Pointers let the loop change the inventory's lists in place; listing the vectors themselves
    // would change copies.
    for (auto* list : {&inventory.skills, &inventory.subagents, &inventory.instructions})
      for (auto& item : *list) item.path = inHome(item.path, home);
    // Every later check finds the same inventory in the report it gives.
    auto check = harness.services().settings.check;
    // The former check is held by value and still does the work, with only its inventory replaced.
    // Calling it through the setting instead would make the new check call itself without end.
    harness.services().settings.check = [check, inventory](const std::vector<std::string>& folders) {
      DoctorReport report = check(folders);
      report.inventory = inventory;
      return report;
    };
    // Runs after the replacement, so the report this check gives already carries the inventory.
    harness.model().runCheck();
    harness.settle();
  });
}

// Results are stored by entry id, and the ids come from the report's servers. The step therefore
// has to run after one that has produced a report.
void readMcpResults(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DemoMCPResult> read;
  decodeInto(value, read);
  setup.steps.push_back([read = std::move(read)](ModelHarness& harness) {
    const auto& report = harness.model().config().report();
    // Without a report there are no ids to match, and the results already set stay as they are.
    if (!report) return;
    std::map<std::string, MCPCheckResult> results;
    for (const DemoMCPResult& result : read) {
      MCPCheckResult made = result.kind == "failed"        ? MCPCheckResult::failure(result.message)
                            : result.kind == "cannotCheck" ? MCPCheckResult::unchecked(result.message)
                            : result.kind == "needsSignIn"
                                ? MCPCheckResult::signIn()
                                : MCPCheckResult::passed(result.server, result.version, result.tools);
      // Every entry with this name and tool gets the result, so one result can serve the same
      // server in several places. A result that matches no entry is dropped, and of two for the
      // same pair the later one stands.
      for (const auto& entry : report->inventory.mcpServers)
        if (entry.name == result.name && entry.tool == result.tool) results[entry.id()] = made;
    }
    harness.model().config().setMcpResults(std::move(results));
  });
}

}  // namespace lanternwick
