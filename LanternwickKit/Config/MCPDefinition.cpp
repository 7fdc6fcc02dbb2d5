/*
 * Turns a server's entry into a definition and works out the "${…}" references in its texts. One
 * scanner finds the references, and the functions that list names, fill texts in or report what is
 * missing all walk its result, so they agree on what a reference is. `launch` and
 * `resolvedHeaders` build on `expand` and see only the environment their caller hands over. The
 * hash at the end has to cover the same fields as the defaulted equality.
 */
#include "LanternwickKit/Config/MCPDefinition.hpp"

#include <algorithm>
#include <functional>
#include <set>

namespace lanternwick {

namespace {

// An absent node and one that isn't text give the same empty result, so callers treat a member of
// the wrong kind as if its key weren't there.
OptionalView<std::string_view> textOf(const Node* node) {
  return node != nullptr ? node->value.stringValue() : OptionalView<std::string_view>();
}

std::optional<std::string> textMember(const Value& entry, std::string_view key) {
  if (const OptionalView<std::string_view> text = textOf(entry.lookup(key))) return std::string(*text);
  return std::nullopt;
}

// The text elements of an array member, in order; anything else adds nothing.
std::vector<std::string> textElements(const Node* node) {
  std::vector<std::string> texts;
  if (node == nullptr) return texts;
  if (const OptionalView<Value::Elements> elements = node->value.arrayElements()) {
    for (const Node& element : *elements) {
      if (const OptionalView<std::string_view> text = element.value.stringValue()) texts.emplace_back(*text);
    }
  }
  return texts;
}

// The text members of an object member, a later one of a name replacing an
// earlier one; members of other kinds are dropped.
std::map<std::string, std::string> stringMap(const Node* node) {
  std::map<std::string, std::string> map;
  if (node == nullptr) return map;
  if (const OptionalView<Value::Members> members = node->value.objectMembers()) {
    for (const Member& member : *members) {
      if (const OptionalView<std::string_view> text = member.value.value.stringValue()) {
        map[std::string(member.key())] = *text;
      }
    }
  }
  return map;
}

// Entries of `extra` whose names `map` doesn't have yet.
void addMissing(std::map<std::string, std::string>& map, const std::map<std::string, std::string>& extra) {
  // `try_emplace` leaves an existing entry alone, so `map` wins: {A: 1} with the extra {A: 2, B:
  // 3} becomes {A: 1, B: 3}.
  for (const auto& [name, text] : extra) map.try_emplace(name, text);
}

struct Reference {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the closing brace
  // The name and the default are views into the scanned text, so a Reference must not outlive it.
  std::string_view name;
  // Present but empty for "${X:-}", which `expand` fills in with empty text; absent for "${X}",
  // which fails when X isn't set.
  std::optional<std::string_view> defaultText;
};

// Plain ASCII ranges don't depend on the locale, and the bytes of a non-ASCII letter never belong
// to a name.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The reference starting at `start` with the name at `nameStart`.
std::optional<Reference> referenceWithName(std::string_view text, std::size_t start, std::size_t nameStart) {
  // Also stops a text that ends right after "${" or "${env:", where `nameStart` equals the size
  // and indexing would run past the end.
  if (nameStart >= text.size() || !isNameStart(text[nameStart])) return std::nullopt;
  std::size_t nameEnd = nameStart + 1;
  while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
  Reference reference{start, 0, text.substr(nameStart, nameEnd - nameStart), std::nullopt};
  if (nameEnd < text.size() && text[nameEnd] == '}') {
    reference.end = nameEnd + 1;
    return reference;
  }
  if (text.substr(nameEnd, 2) != ":-") return std::nullopt;
  // The first closing brace ends the default, so defaults don't nest: "${A:-${B}}" is A with the
  // default "${B", and the last "}" remains plain text.
  std::size_t close = text.find('}', nameEnd + 2);
  if (close == std::string_view::npos) return std::nullopt;
  reference.defaultText = text.substr(nameEnd + 2, close - nameEnd - 2);
  reference.end = close + 1;
  return reference;
}

// "${" [ "env:" ] name [ ":-" default ] "}" at `start`. "${env:-x}" names the
// variable env, as the pattern reads it when the prefix leads nowhere.
std::optional<Reference> referenceAt(std::string_view text, std::size_t start) {
  if (text.substr(start, 2) != "${") return std::nullopt;
  if (text.substr(start + 2, 4) == "env:") {
    if (auto prefixed = referenceWithName(text, start, start + 6)) return prefixed;
  }
  return referenceWithName(text, start, start + 2);
}

// Every reference, left to right, without overlap.
std::vector<Reference> references(std::string_view text) {
  std::vector<Reference> found;
  std::size_t position = text.find('$');
  while (position != std::string_view::npos) {
    if (auto reference = referenceAt(text, position)) {
      found.push_back(*reference);
      // Going on after the closing brace keeps a "$" inside a default from starting a reference of
      // its own.
      position = text.find('$', reference->end);
    } else {
      // Moves by one character only, so "$${A}" still gives the reference at its second "$".
      position = text.find('$', position + 1);
    }
  }
  return found;
}

}  // namespace

MCPDefinition MCPDefinition::parse(const Node& entry) {
  MCPDefinition definition;
  const Value& value = entry.value;
  if (!value.isObject()) return definition;

  definition.type = textMember(value, "type");

  // A command written as a list is the program followed by its first arguments.
  const Node* commandNode = value.lookup("command");
  // Elements that aren't text are dropped before the program is picked: ["npx", 5, "-y"] gives the
  // command npx and the argument "-y".
  std::vector<std::string> commandParts = textElements(commandNode);
  if (const OptionalView<std::string_view> command = textOf(commandNode)) {
    definition.command = *command;
  } else if (!commandParts.empty()) {
    definition.command = commandParts.front();
    definition.args.assign(commandParts.begin() + 1, commandParts.end());
  }
  // Appends to what a command list already gave: the command ["npx", "-y"] with the args ["pkg"]
  // ends up with the arguments "-y" and "pkg", in that order.
  for (std::string& argument : textElements(value.lookup("args"))) definition.args.push_back(std::move(argument));

  definition.env = stringMap(value.lookup("env"));
  addMissing(definition.env, stringMap(value.lookup("environment")));

  // The first of these keys that holds text wins; one that holds something else doesn't stop the
  // search.
  for (std::string_view key : {"url", "serverUrl", "httpUrl"}) {
    if ((definition.url = textMember(value, key))) break;
  }

  definition.headers = stringMap(value.lookup("headers"));
  addMissing(definition.headers, stringMap(value.lookup("http_headers")));
  definition.bearerTokenEnvVar = textMember(value, "bearer_token_env_var");
  definition.envHeaders = stringMap(value.lookup("env_http_headers"));
  return definition;
}

// The first separator goes in whether or not there is a command or an address, so the parts keep
// their places: command, address, then arguments. Argument order therefore counts.
std::string MCPDefinition::identityKey(const MCPDefinition& definition) {
  constexpr char separator = '\x1f';
  std::string key = definition.command.value_or("");
  key += separator;
  key += definition.url.value_or("");
  for (const std::string& argument : definition.args) {
    key += separator;
    key += argument;
  }
  return key;
}

std::vector<std::string> MCPDefinition::variableNames(std::string_view text) {
  std::vector<std::string> names;
  for (const Reference& reference : references(text)) names.emplace_back(reference.name);
  return names;
}

std::optional<std::string> MCPDefinition::expand(std::string_view text, const Environment& environment) {
  std::string result;
  // The end of the last reference handled. Each turn copies the plain text since then and adds the
  // value: with X set to 1, "a${X}b" is built from "a", "1" and "b".
  std::size_t copied = 0;
  for (const Reference& reference : references(text)) {
    result += text.substr(copied, reference.start - copied);
    // A variable that is set to empty text still beats the default, unlike a shell's ":-".
    if (auto found = environment.find(std::string(reference.name)); found != environment.end()) {
      result += found->second;
    } else if (reference.defaultText) {
      result += *reference.defaultText;
    } else {
      // One reference that can't be filled in gives up the whole text, so a caller never gets a
      // half-filled one.
      return std::nullopt;
    }
    copied = reference.end;
  }
  result += text.substr(copied);
  return result;
}

std::vector<std::string> MCPDefinition::unresolvedNames(std::string_view text, const Environment& environment) {
  std::vector<std::string> names;
  for (const Reference& reference : references(text)) {
    // The reverse of what `expand` accepts, so the list is empty exactly when `expand` gives a
    // text. Change the two together.
    if (!reference.defaultText && !environment.contains(std::string(reference.name))) {
      names.emplace_back(reference.name);
    }
  }
  return names;
}

MCPDefinition::Launch MCPDefinition::launch(const MCPDefinition& definition, const Environment& environment) {
  Launch launch;
  for (const auto& [name, value] : definition.env) {
    if (std::optional<std::string> expanded = expand(value, environment)) {
      launch.env[name] = std::move(*expanded);
    } else {
      for (std::string& variable : unresolvedNames(value, environment))
        launch.unresolved.push_back(std::move(variable));
    }
  }
  // Built only after the whole env is done, so no entry sees its neighbour. With the env {A:
  // "${B}", B: "x"}, A takes B from `environment`, while "${B}" in an argument becomes "x".
  Environment expansion = environment;
  for (const auto& [name, value] : launch.env) expansion[name] = value;
  const auto filledIn = [&](std::string_view text) {
    // `expand` only tells that it failed, so the names are collected by a separate pass over the
    // same variables.
    for (std::string& variable : unresolvedNames(text, expansion)) launch.unresolved.push_back(std::move(variable));
    return expand(text, expansion);
  };
  if (definition.command) launch.command = filledIn(*definition.command);
  // An argument that can't be filled in keeps its place as an empty optional, so positions still
  // match `definition.args`.
  for (const std::string& argument : definition.args) launch.arguments.push_back(filledIn(argument));
  return launch;
}

std::vector<std::string> MCPDefinition::referencedVariables(const MCPDefinition& definition) {
  std::set<std::string> names;
  for (const auto& [header, variable] : definition.envHeaders) names.insert(variable);
  if (definition.bearerTokenEnvVar) names.insert(*definition.bearerTokenEnvVar);

  auto addFrom = [&names](std::string_view text) {
    // A name with a default is listed too, since setting that variable would change the result.
    for (std::string& name : variableNames(text)) names.insert(std::move(name));
  };
  addFrom(definition.command.value_or(""));
  addFrom(definition.url.value_or(""));
  for (const std::string& argument : definition.args) addFrom(argument);
  for (const auto& [name, text] : definition.env) addFrom(text);
  for (const auto& [name, text] : definition.headers) addFrom(text);
  return {names.begin(), names.end()};
}

std::optional<std::map<std::string, std::string>> MCPDefinition::resolvedHeaders(const MCPDefinition& definition,
                                                                                 const Environment& environment) {
  std::map<std::string, std::string> resolved;
  for (const auto& [name, text] : definition.headers) {
    auto expanded = expand(text, environment);
    // A header that can't be filled in gives up the whole set, so no request goes out with part of
    // its headers.
    if (!expanded) return std::nullopt;
    resolved[name] = std::move(*expanded);
  }
  for (const auto& [name, variable] : definition.envHeaders) {
    auto found = environment.find(variable);
    if (found == environment.end()) return std::nullopt;
    resolved[name] = found->second;
  }
  if (definition.bearerTokenEnvVar) {
    auto found = environment.find(*definition.bearerTokenEnvVar);
    if (found == environment.end()) return std::nullopt;
    // Comes last, so it replaces an "Authorization" entry that either map above has put in.
    resolved["Authorization"] = "Bearer " + found->second;
  }
  return resolved;
}

}  // namespace lanternwick

std::size_t std::hash<lanternwick::MCPDefinition>::operator()(
    const lanternwick::MCPDefinition& definition) const noexcept {
  std::size_t seed = 0;
  auto mix = [&seed](std::size_t value) {
    // The shifted seed goes into each step, so the order of the values counts as well as the
    // values themselves.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  auto mixText = [&mix](std::string_view text) {
    mix(std::hash<std::string_view>{}(text));
  };
  auto mixOptional = [&](const std::optional<std::string>& text) {
    // Mixing the presence first tells an absent text from an empty one.
    mix(text.has_value());
    if (text) mixText(*text);
  };
  auto mixMap = [&](const std::map<std::string, std::string>& map) {
    // The size marks where one map ends and the next field begins, so text that moves between
    // neighbouring fields changes what is mixed.
    mix(map.size());
    for (const auto& [key, value] : map) {
      mixText(key);
      mixText(value);
    }
  };
  mixOptional(definition.type);
  mixOptional(definition.command);
  mix(definition.args.size());
  for (const std::string& argument : definition.args) mixText(argument);
  mixMap(definition.env);
  mixOptional(definition.url);
  mixMap(definition.headers);
  mixOptional(definition.bearerTokenEnvVar);
  mixMap(definition.envHeaders);
  return seed;
}
