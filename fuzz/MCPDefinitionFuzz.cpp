// Feeds arbitrary JSON and TOML, as a repository's own MCP files hold them, to
// the reading of server entries and to the variable references in them.
// Beyond not crashing, it checks:
// - an entry written back as JSON reads back as the same definition;
// - expansion gives what a plain reading of the reference syntax gives, and
//   fails exactly when some reference has neither a value nor a default;
// - a reference is replaced whole or not at all (the reference reading
//   above), with every referenced variable set expansion never fails, and
//   every argument still gives one argument;
// - a project's entry, expanded as the check expands it (from its own env
//   entries alone), never picks up a value of the app's environment.

#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/TOMLParser.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

// The reference syntax read another way: a small scanner over the text.
struct ReadReference {
  std::size_t end = 0;
  std::string name;
  std::optional<std::string> fallback;
};

bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool nameCharacter(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }

std::optional<ReadReference> readNamed(std::string_view text, std::size_t at) {
  ReadReference reference;
  if (at >= text.size() || !nameStart(text[at])) return std::nullopt;
  while (at < text.size() && nameCharacter(text[at])) reference.name += text[at++];
  if (at < text.size() && text[at] == '}') {
    reference.end = at + 1;
    return reference;
  }
  if (at + 1 >= text.size() || text[at] != ':' || text[at + 1] != '-') return std::nullopt;
  std::string fallback;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    if (text[i] == '}') {
      reference.fallback = fallback;
      reference.end = i + 1;
      return reference;
    }
    fallback += text[i];
  }
  return std::nullopt;
}

std::optional<ReadReference> readReference(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '$' || text[at + 1] != '{') return std::nullopt;
  if (text.compare(at + 2, 4, "env:") == 0) {
    if (auto reference = readNamed(text, at + 6)) return reference;
  }
  return readNamed(text, at + 2);
}

struct Reading {
  std::optional<std::string> expanded;
  std::vector<std::string> names;
  std::vector<std::string> unresolved;
};

Reading referenceReading(std::string_view text, const MCPDefinition::Environment& environment) {
  Reading reading;
  std::string out;
  bool failed = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<ReadReference> reference = readReference(text, at);
    if (!reference) {
      out += text[at++];
      continue;
    }
    reading.names.push_back(reference->name);
    if (auto found = environment.find(reference->name); found != environment.end()) {
      out += found->second;
    } else if (reference->fallback) {
      out += *reference->fallback;
    } else {
      failed = true;
      reading.unresolved.push_back(reference->name);
    }
    at = reference->end;
  }
  if (!failed) reading.expanded = out;
  return reading;
}

void checkText(std::string_view text, const MCPDefinition::Environment& environment) {
  const Reading expected = referenceReading(text, environment);
  check(MCPDefinition::expand(text, environment) == expected.expanded);
  check(MCPDefinition::variableNames(text) == expected.names);
  check(MCPDefinition::unresolvedNames(text, environment) == expected.unresolved);
}

// With every referenced name set, expansion never fails. (Replaced text is
// never scanned again, so a value may well form a new reference with the
// text around it: "${X${A}}" gives "${Xv}".)
void checkFullyExpanded(std::string_view text) {
  MCPDefinition::Environment environment;
  for (const std::string& name : MCPDefinition::variableNames(text)) environment[name] = "v";
  check(MCPDefinition::expand(text, environment).has_value());
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string objectText(const std::map<std::string, std::string>& map) {
  std::string out = "{";
  for (const auto& [key, value] : map) out += (out.size() > 1 ? "," : "") + quoted(key) + ":" + quoted(value);
  return out + "}";
}

std::string jsonText(const MCPDefinition& definition) {
  std::string out = "{\"args\":[";
  for (std::size_t i = 0; i < definition.args.size(); ++i) out += (i > 0 ? "," : "") + quoted(definition.args[i]);
  out += "],\"env\":" + objectText(definition.env) + ",\"headers\":" + objectText(definition.headers);
  out += ",\"env_http_headers\":" + objectText(definition.envHeaders);
  if (definition.type) out += ",\"type\":" + quoted(*definition.type);
  if (definition.command) out += ",\"command\":" + quoted(*definition.command);
  if (definition.url) out += ",\"url\":" + quoted(*definition.url);
  if (definition.bearerTokenEnvVar) out += ",\"bearer_token_env_var\":" + quoted(*definition.bearerTokenEnvVar);
  return out + "}";
}

constexpr std::string_view appSecret = "app-secret-4f1d";

void checkDefinition(const MCPDefinition& definition) {
  // Texts that aren't UTF-8 (a lone surrogate's escape) can't be written back as JSON.
  if (const std::string written = jsonText(definition); isValidUTF8(written)) {
    auto reread = JSONParser{}.parse(written);
    check(reread.has_value());
    check(MCPDefinition::parse(*reread) == definition);
  }

  std::vector<std::string> texts = definition.args;
  if (definition.command) texts.push_back(*definition.command);
  if (definition.url) texts.push_back(*definition.url);
  for (const auto& [name, value] : definition.env) texts.push_back(value);
  for (const auto& [name, value] : definition.headers) texts.push_back(value);

  const MCPDefinition::Environment app = {
      {"HOME", std::string(appSecret)}, {"PATH", std::string(appSecret)}, {"env", std::string(appSecret)}, {"A", ""}};
  for (const std::string& text : texts) {
    checkText(text, {});
    checkText(text, app);
    checkFullyExpanded(text);
  }

  // Arguments keep their count: one expanded argument for each written one.
  MCPDefinition::Environment everything;
  for (const std::string& name : MCPDefinition::referencedVariables(definition)) everything[name] = "v";
  std::size_t expandedArguments = 0;
  for (const std::string& argument : definition.args) {
    if (MCPDefinition::expand(argument, everything)) ++expandedArguments;
  }
  check(expandedArguments == definition.args.size());

  // A project's entry: its env entries see no environment, the command and
  // arguments see only those entries.
  MCPDefinition::Environment entries;
  for (const auto& [name, value] : definition.env) {
    if (auto expanded = MCPDefinition::expand(value, {})) entries[name] = *expanded;
  }
  for (const std::string& text : texts) {
    if (text.find(appSecret) != std::string::npos) continue;
    if (auto expanded = MCPDefinition::expand(text, entries)) check(expanded->find(appSecret) == std::string::npos);
  }
}

}  // namespace

// Input: the first byte picks JSON (even) or TOML (odd); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto document = data[0] % 2 == 0 ? JSONParser{}.parse(text) : TOMLParser{}.parse(text);
  if (!document) return 0;
  checkDefinition(MCPDefinition::parse(*document));
  // The files keep their servers one or two levels down ("mcpServers",
  // "mcp_servers", "servers", a project's section).
  auto walk = [](const Value& value, auto& self, int level) -> void {
    auto members = value.objectMembers();
    if (!members || level > 3) return;
    for (const Member& member : *members) {
      checkDefinition(MCPDefinition::parse(member.value));
      self(member.value.value, self, level + 1);
    }
  };
  walk(document->value, walk, 0);
  return 0;
}
