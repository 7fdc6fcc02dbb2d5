/*
 * Plans how a server definition is copied into another agent tool's configuration; it builds the
 * steps and runs none of them. `make` picks the planner for the target, which returns either a
 * refusal in a sentence or the ordered steps with the files they touch. For the tools with a
 * command line the steps are a removal that may fail and then an addition; for Cursor it is one
 * entry set in a JSON file. The entries written for Claude Code and Cursor share one builder,
 * which puts variable references in the target's form.
 */
#include "LanternwickKit/Config/MCPSyncPlan.hpp"

#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <functional>

namespace lanternwick {

namespace {

// The same name rule as the scanner behind `MCPDefinition::variableNames`. If the two drifted
// apart, a reference recognised there could go without its rewriting here.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The length of a plain "${NAME}" (no prefix, no default) starting at
// `start` past the given prefix, or 0.
std::size_t plainReference(std::string_view text, std::size_t start, std::string_view prefix) {
  // Near the end of the text the second `substr` is simply shorter and compares unequal, so no
  // separate length check is needed.
  if (text.substr(start).substr(0, 2 + prefix.size()) != std::string("${") + std::string(prefix)) return 0;
  std::size_t position = start + 2 + prefix.size();
  if (position >= text.size() || !isNameStart(text[position])) return 0;
  while (position < text.size() && isNameCharacter(text[position])) ++position;
  // A name followed by anything but the brace, such as ":-", is turned down here, which is how
  // references with a default stay as written.
  if (position >= text.size() || text[position] != '}') return 0;
  // Counts from the "$" through the brace: with the prefix "env:", "${env:A}" gives 8.
  return position + 1 - start;
}

// Rewrites every "${<from>NAME}" into "${<to>NAME}"; references with a
// default, or in the other form, stay as written.
std::string rewriteReferences(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t index = 0; index < text.size();) {
    // "${env:X}" is never a plain "${X}": its name can't hold a colon.
    if (std::size_t length = plainReference(text, index, from); length > 0) {
      out += "${";
      out += to;
      // Cuts out the bare name by taking the two opening characters, the prefix and the brace off
      // the length. For "${env:KEY}" with the prefix "env:", the length 10 leaves 10 - 3 - 4 = 3
      // characters from offset 6.
      out += text.substr(index + 2 + from.size(), length - 3 - from.size());
      out += '}';
      index += length;
    } else {
      out += text[index++];
    }
  }
  return out;
}

std::string forClaudeCode(std::string_view text) { return rewriteReferences(text, "env:", ""); }
std::string forCursor(std::string_view text) { return rewriteReferences(text, "", "env:"); }

// `rewrite` converts references already in the texts, and `referencePrefix` forms the new ones
// made from bare variable names. A caller must pass a pair that stands for the same form, or one
// entry would mix two.
JSONValue::Object entry(const MCPDefinition& definition, bool withType, std::string (*rewrite)(std::string_view),
                        std::string_view referencePrefix) {
  JSONValue::Object object;
  // The address decides, as in `MCPDefinition::isRemote`: with both an address and a command, only
  // the address and its headers are written.
  if (!definition.url) {
    if (withType) object["type"] = JSONValue::string("stdio");
    object["command"] = JSONValue::string(definition.command.value_or(""));
    JSONValue::Array arguments;
    for (const std::string& argument : definition.args) arguments.push_back(JSONValue::string(rewrite(argument)));
    object["args"] = JSONValue::array(std::move(arguments));
    // `args` is written even when it is empty, `env` only when it has something in it.
    if (!definition.env.empty()) {
      JSONValue::Object env;
      for (const auto& [name, value] : definition.env) env[name] = JSONValue::string(rewrite(value));
      object["env"] = JSONValue::object(std::move(env));
    }
    return object;
  }
  // A missing type compares unequal to "sse", so an address without a type, or with another word
  // for it, is written as "http".
  if (withType) object["type"] = JSONValue::string(definition.type == "sse" ? "sse" : "http");
  object["url"] = JSONValue::string(*definition.url);
  JSONValue::Object headers;
  for (const auto& [name, value] : definition.headers) headers[name] = JSONValue::string(rewrite(value));
  auto reference = [referencePrefix](const std::string& variable) {
    return "${" + std::string(referencePrefix) + variable + "}";
  };
  if (definition.bearerTokenEnvVar) {
    // Replaces an "Authorization" copied from the plain headers above. Only the variable's name is
    // written, so the token itself doesn't end up in the entry.
    headers["Authorization"] = JSONValue::string("Bearer " + reference(*definition.bearerTokenEnvVar));
  }
  for (const auto& [header, variable] : definition.envHeaders) headers[header] = JSONValue::string(reference(variable));
  if (!headers.empty()) object["headers"] = JSONValue::object(std::move(headers));
  return object;
}

// The result converts to the error side of the `expected` each planner returns, so a refusal is a
// plain return statement.
std::unexpected<MCPSyncError> refused(std::string message) { return std::unexpected(MCPSyncError{std::move(message)}); }

// A name (or an address) the agents' command-line tools would read as an
// option, or that could break their argument parsing.
bool unsafeForCommandLine(std::string_view text) {
  if (text.empty() || text.starts_with('-')) return true;
  // The cast matters where `char` is signed: the bytes of a letter such as "é" would be negative
  // there, count as below 0x20 and get the name refused.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::unexpected<MCPSyncError> unsafeRefusal(std::string_view tool) {
  return refused("Its name starts with a hyphen or holds a control character, so Lanternwick can't pass it to " +
                 std::string(tool) + "'s mcp command safely.");
}

std::expected<MCPSyncPlan, MCPSyncError> claudeCodePlan(const std::string& name, const MCPDefinition& definition,
                                                        const std::optional<MCPSyncPlan::Existing>& existing,
                                                        const std::string& home) {
  if (unsafeForCommandLine(name)) return unsafeRefusal("Claude Code");
  const std::string userFile = home + "/.claude.json";
  // Without an existing entry the copy goes to the user scope, and the command needs no folder of
  // its own.
  std::string scope = "user";
  std::optional<std::string> cwd;
  std::string touched = userFile;
  if (existing) {
    // The user's file holds entries of two scopes, and `project` tells them apart. The same path
    // without a project matches none of these branches and keeps the scope "user".
    if (existing->path == userFile && existing->project) {
      scope = "local";
      cwd = existing->project;
    } else if (existing->path.ends_with("/.mcp.json")) {
      scope = "project";
      // The command is given a scope and no path, so the folder it runs in has to select the file:
      // for "/work/app/.mcp.json" that is "/work/app".
      cwd = parentFolder(existing->path);
      touched = existing->path;
    } else if (existing->path != userFile) {
      return refused("That Claude Code entry is in a managed file Lanternwick doesn't change.");
    }
  }
  std::string json = JSONValue::object(MCPSyncPlan::claudeCodeEntry(definition)).compactText();
  MCPSyncPlan plan;
  // Removes the old entry so that the addition can take its name. It may fail because there is
  // nothing to remove on a first copy. Both steps need the same scope and folder, or the removal
  // would hit a different entry from the one being added.
  plan.steps.push_back(MCPSyncPlan::Run{{"claude", "mcp", "remove", "-s", scope, name}, cwd, true});
  plan.steps.push_back(MCPSyncPlan::Run{{"claude", "mcp", "add-json", "-s", scope, name, json}, cwd, false});
  plan.touches = {touched};
  return plan;
}

std::expected<MCPSyncPlan, MCPSyncError> codexPlan(const std::string& name, const MCPDefinition& definition,
                                                   const std::optional<MCPSyncPlan::Existing>& existing,
                                                   const std::string& home) {
  const std::string configFile = home + "/.codex/config.toml";
  // Checked before anything is built: the command could only write to the user's file, and an
  // entry found elsewhere would stay as it was.
  if (existing && existing->path != configFile) {
    return refused("That Codex entry is in a project config. Codex's mcp command only changes ~/.codex/config.toml.");
  }
  if (unsafeForCommandLine(name)) return unsafeRefusal("Codex");
  std::vector<std::string> add = {"codex", "mcp", "add", name};
  if (definition.url) {
    if (definition.url->starts_with('-')) return unsafeRefusal("Codex");
    // Codex speaks stdio and streamable HTTP only: an entry for an event
    // stream would be written and never connect.
    if (definition.type == "sse") {
      return refused("It's an SSE server, and Codex only connects to local servers and streamable HTTP ones.");
    }
    std::optional<std::string> tokenVariable = definition.bearerTokenEnvVar;
    for (const auto& [header, value] : definition.headers) {
      std::vector<std::string> names = MCPDefinition::variableNames(value);
      // The one form of header that can be carried over is a bearer token with exactly one
      // reference: "Bearer ${API_KEY}" becomes the token variable API_KEY. A token written out, as
      // in "Bearer abc", names no variable and is refused below.
      if (lowercased(header) == "authorization" && lowercased(value).starts_with("bearer ") && names.size() == 1) {
        tokenVariable = names.front();
        continue;
      }
      return refused("It sends a `" + header +
                     "` header, and Codex's mcp command can't set headers. Add it to ~/.codex/config.toml by hand.");
    }
    add.emplace_back(MCPSyncPlan::codexURLOption);
    add.push_back(*definition.url);
    if (tokenVariable) {
      add.emplace_back("--bearer-token-env-var");
      add.push_back(*tokenVariable);
    }
  } else if (definition.command) {
    for (const auto& [variable, value] : definition.env) {
      // A value with a reference is refused even when the reference has a default, since
      // `variableNames` lists those too. Only literal values go on, such as "PORT=80".
      if (!MCPDefinition::variableNames(value).empty()) {
        return refused("Its `" + variable +
                       "` comes from your shell, and Codex's mcp command can't pass variables through. Add "
                       "`env_vars` in ~/.codex/config.toml by hand.");
      }
      add.emplace_back("--env");
      add.push_back(variable + "=" + value);
    }
    // Ends Codex's own options, so a server argument such as "-y" goes to the server's command and
    // isn't read by Codex.
    add.emplace_back("--");
    add.push_back(*definition.command);
    add.insert(add.end(), definition.args.begin(), definition.args.end());
  } else {
    // Reached by the empty definition, which `parse` gives for an entry that isn't an object.
    return refused("It has no command or address to copy.");
  }
  MCPSyncPlan plan;
  // May fail for the same reason as in the Claude Code plan. Neither step names a folder, because
  // the file changed lies in the home folder.
  plan.steps.push_back(MCPSyncPlan::Run{{"codex", "mcp", "remove", name}, std::nullopt, true});
  plan.steps.push_back(MCPSyncPlan::Run{std::move(add), std::nullopt, false});
  plan.touches = {configFile};
  return plan;
}

std::expected<MCPSyncPlan, MCPSyncError> cursorPlan(const std::string& name, const MCPDefinition& definition,
                                                    const std::optional<MCPSyncPlan::Existing>& existing,
                                                    const std::string& home) {
  std::string path = existing ? existing->path : home + "/.cursor/mcp.json";
  // Compares the whole last component, so ".mcp.json" is refused. The default path passes; the
  // check is there for the path of an existing entry. The name isn't tested for the command line,
  // as this plan runs no command.
  if (lastPathComponent(path) != "mcp.json") return refused("That Cursor entry isn't in an mcp.json file.");
  MCPSyncPlan plan;
  plan.steps.push_back(MCPSyncPlan::SetJSON{path, name, MCPSyncPlan::cursorEntry(definition)});
  plan.touches = {path};
  return plan;
}

}  // namespace

const std::set<std::string>& MCPSyncPlan::supportedTools() {
  // Built on the first call and kept from then on, so the returned reference stays valid. Each
  // name here needs its branch in `make`, which refuses a target it doesn't know.
  static const std::set<std::string> tools = {"claude-code", "codex", "cursor"};
  return tools;
}

std::optional<std::string> MCPSyncPlan::commandFor(std::string_view target) {
  if (target == "claude-code") return "claude";
  if (target == "codex") return "codex";
  // Covers Cursor, whose plan edits a file and runs no command, as well as unknown targets.
  return std::nullopt;
}

std::expected<MCPSyncPlan, MCPSyncError> MCPSyncPlan::make(const std::string& name, const MCPDefinition& definition,
                                                           const std::string& target,
                                                           const std::optional<Existing>& existing,
                                                           const std::string& home) {
  // Starts out as an empty plan, not an error; each branch below either replaces it or returns.
  std::expected<MCPSyncPlan, MCPSyncError> plan;
  if (target == "claude-code") {
    plan = claudeCodePlan(name, definition, existing, home);
  } else if (target == "codex") {
    plan = codexPlan(name, definition, existing, home);
  } else if (target == "cursor") {
    plan = cursorPlan(name, definition, existing, home);
  } else {
    return refused("Lanternwick can't change " + target + "'s MCP servers.");
  }
  // A refusal holds no plan to write to, so the fields common to all targets are filled in only on
  // success.
  if (plan) {
    plan->target = target;
    if (existing) plan->projectRoot = existing->foundIn;
  }
  return plan;
}

JSONValue::Object MCPSyncPlan::claudeCodeEntry(const MCPDefinition& definition) {
  return entry(definition, true, forClaudeCode, "");
}

JSONValue::Object MCPSyncPlan::cursorEntry(const MCPDefinition& definition) {
  // Leaves the type out, so in Cursor's file a remote server is told from a local one by having
  // "url" in place of "command".
  return entry(definition, false, forCursor, "env:");
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::MCPSyncPlan>::operator()(const lanternwick::MCPSyncPlan& plan) const noexcept {
  std::size_t seed = std::hash<std::string>{}(plan.target);
  auto mix = [&seed](std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  auto mixText = [&mix](std::string_view text) {
    mix(std::hash<std::string_view>{}(text));
  };
  for (const auto& step : plan.steps) {
    // The kind of step goes in first, so a command and a file change with similar texts are mixed
    // differently.
    mix(step.index());
    if (const auto* run = std::get_if<lanternwick::MCPSyncPlan::Run>(&step)) {
      for (const std::string& argument : run->arguments) mixText(argument);
      mixText(run->cwd.value_or(""));
      // Tells a step without a folder from one whose folder equals the fallback text just mixed.
      mix(run->cwd.has_value());
      mix(run->mayFail);
    } else {
      const auto& set = std::get<lanternwick::MCPSyncPlan::SetJSON>(step);
      mixText(set.path);
      mixText(set.name);
      // Hashing the entry by its compact text takes in nested values, such as the headers, without
      // walking them here.
      mixText(lanternwick::JSONValue::object(set.value).compactText());
    }
  }
  for (const std::string& path : plan.touches) mixText(path);
  mixText(plan.projectRoot.value_or(""));
  mix(plan.projectRoot.has_value());
  return seed;
}
