#pragma once

// One MCP server entry of any agent tool's configuration, in the one shape the
// rest of the system uses: how to start it as a local child process (command,
// arguments, environment) or how to reach it over HTTP (address, headers,
// where a bearer token comes from). The key names of every tool's files are
// read, so one definition reads an entry whatever tool wrote it.
//
// Texts may hold variable references: "${NAME}", "${env:NAME}", and either
// with a default, "${NAME:-default}". "$NAME", "${1X}" and an unclosed
// "${NAME" are plain text.

#include "RuleEngine/Document/Node.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

struct MCPDefinition {
  using Environment = std::map<std::string, std::string>;

  std::optional<std::string> type;  // the transport word as written; only "sse" changes behaviour
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::optional<std::string> url;
  std::map<std::string, std::string> headers;  // values may hold variable references
  std::optional<std::string> bearerTokenEnvVar;
  std::map<std::string, std::string> envHeaders;  // header name to the variable holding its value

  bool operator==(const MCPDefinition&) const = default;

  // A definition with an address is remote, even when it also has a command.
  bool isRemote() const { return url.has_value(); }

  // Reads a server's entry. Never fails: anything but an object, or an object
  // without the keys read here, is the empty definition. A repeated key counts
  // with its last occurrence.
  static MCPDefinition parse(const Node& entry);

  // The command, the address and the arguments joined with U+001F: two
  // definitions with equal keys start or reach the same server, whatever
  // their environment, headers or tokens.
  static std::string identityKey(const MCPDefinition& definition);

  // The names referenced in a text, in order, repeats included.
  static std::vector<std::string> variableNames(std::string_view text);

  // The text with every reference replaced by the variable's value (even an
  // empty one), else by its default; nothing when a reference has neither.
  // Replaced text is never scanned again.
  static std::optional<std::string> expand(std::string_view text, const Environment& environment);

  // The names of the references in a text that `expand` can't fill in from
  // `environment`: neither set there nor given a default. In order, repeats
  // included.
  static std::vector<std::string> unresolvedNames(std::string_view text, const Environment& environment);

  // What a local entry starts once its references are filled in. Each env
  // entry is filled in from `environment` alone (never from a neighbour), the
  // command and the arguments from `environment` with the filled-in entries
  // over it. The check starts exactly this, and the question before a
  // project's entry runs shows it, so the two can't differ.
  struct Launch {
    Environment env;                                    // the entry's env filled in; one that can't be is left out
    std::optional<std::string> command;                 // nothing when it can't be filled in
    std::vector<std::optional<std::string>> arguments;  // each, or nothing when it can't be filled in
    // The names that kept a text from being filled in, in order, repeats
    // included: the env's, then the command's, then the arguments'.
    std::vector<std::string> unresolved;

    bool operator==(const Launch&) const = default;
  };
  static Launch launch(const MCPDefinition& definition, const Environment& environment);

  // Every variable the definition depends on, sorted, each once: the token
  // and header variables and every name referenced in its texts.
  static std::vector<std::string> referencedVariables(const MCPDefinition& definition);

  // The headers to send: `headers` expanded, then each of `envHeaders` from
  // its variable, then "Authorization: Bearer <token>" from the token
  // variable; nothing when one of them can't be resolved.
  static std::optional<std::map<std::string, std::string>> resolvedHeaders(const MCPDefinition& definition,
                                                                           const Environment& environment);
};

}  // namespace lanternwick

template <>
struct std::hash<lanternwick::MCPDefinition> {
  std::size_t operator()(const lanternwick::MCPDefinition& definition) const noexcept;
};
