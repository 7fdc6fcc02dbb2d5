#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"

#include "LanternwickKit/Platform/Signature.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <map>

namespace lanternwick {
namespace {

bool isPlainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// Characters that would hide, fake or reorder what the reader sees, or look
// like a word boundary that isn't one.
bool needsEscape(char32_t c) {
  if (isUnsafeToDisplay(c)) return true;
  if (c == U'\u00AD' || (c >= U'\u200B' && c <= U'\u200D') || c == U'\u2060' || c == U'\uFEFF') return true;
  return c > 0x7F && isWhiteSpace(c);
}

std::string hexCode(uint32_t value, int digits) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = hex[value & 0xF];
  return text;
}

// A text of parts no separator can run together: each part with its length.
void addPart(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

}  // namespace

bool needsProjectTrust(const Inventory::MCPServer& server) {
  if (!server.project) return false;
  std::string folder = *server.project;
  if (!folder.ends_with('/')) folder += '/';
  return server.path.starts_with(folder);
}

std::string shownArgument(std::string_view argument) {
  if (!argument.empty() && std::ranges::all_of(argument, isPlainCharacter)) return std::string(argument);
  bool escapes = !isValidUTF8(argument);
  for (std::size_t offset = 0; !escapes && offset < argument.size();) escapes = needsEscape(decodeUTF8(argument, offset));
  if (!escapes) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string shown = "$'";
  for (std::size_t offset = 0; offset < argument.size();) {
    const std::size_t start = offset;
    const char32_t c = decodeUTF8(argument, offset);
    const std::string_view bytes = argument.substr(start, offset - start);
    if (c == U'\uFFFD' && bytes != "\uFFFD") {
      shown += "\\x" + hexCode(static_cast<unsigned char>(bytes[0]), 2);
    } else if (c == U'\n') {
      shown += "\\n";
    } else if (c == U'\t') {
      shown += "\\t";
    } else if (c == U'\r') {
      shown += "\\r";
    } else if (c == U'\\' || c == U'\'') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (needsEscape(c)) {
      shown += c > 0xFFFF ? "\\U" + hexCode(c, 8) : "\\u" + hexCode(c, 4);
    } else {
      shown += bytes;
    }
  }
  return shown + "'";
}

namespace {

// "scheme://host:port" of an address, without a user part (which may hold a
// password) or anything after the host.
std::string addressHost(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const std::size_t start = scheme + 3;
  std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return lowercased(url.substr(0, scheme)) + "://" + lowercased(authority);
}

}  // namespace

std::string trustEntryText(const MCPDefinition& definition) {
  if (definition.url) return "Contacts " + shownArgument(addressHost(*definition.url));
  std::string line = shownArgument(definition.command.value_or(""));
  for (const std::string& argument : definition.args) line += " " + shownArgument(argument);
  return line;
}

std::string trustFingerprint(const Inventory::MCPServer& server) {
  const MCPDefinition& definition = server.definition;
  std::string key;
  addPart(key, server.path);
  if (definition.url) {
    addPart(key, "remote");
    addPart(key, definition.type.value_or(""));
    addPart(key, *definition.url);
    for (const auto& [name, value] : definition.headers) addPart(key, name);
    for (const auto& [name, variable] : definition.envHeaders) addPart(key, name + "=" + variable);
    addPart(key, definition.bearerTokenEnvVar.value_or(""));
  } else {
    addPart(key, "local");
    addPart(key, definition.command.value_or(""));
    addPart(key, std::to_string(definition.args.size()));
    for (const std::string& argument : definition.args) addPart(key, argument);
    // A value changes what runs too (NODE_OPTIONS, LD_PRELOAD); only its
    // fingerprint is kept.
    for (const auto& [name, value] : definition.env) {
      addPart(key, name);
      addPart(key, value);
    }
  }
  return sha256Hex(key);
}

bool isTrusted(const Inventory::MCPServer& server, const std::vector<TrustedProject>& trusted) {
  if (!needsProjectTrust(server)) return true;
  const auto project = std::ranges::find(trusted, *server.project, &TrustedProject::folder);
  return project != trusted.end() &&
         std::ranges::find(project->allowedEntries, trustFingerprint(server)) != project->allowedEntries.end();
}

std::vector<TrustQuestion> trustQuestions(const std::vector<Inventory::MCPServer>& servers,
                                          const std::vector<TrustedProject>& trusted) {
  std::map<std::string, TrustQuestion> questions;
  for (const auto& server : servers) {
    if (isTrusted(server, trusted)) continue;
    TrustQuestion& question = questions[*server.project];
    question.project = *server.project;
    question.entries.push_back(trustEntryText(server.definition));
    question.fingerprints.push_back(trustFingerprint(server));
  }
  std::vector<TrustQuestion> ordered;
  for (auto& [project, question] : questions) ordered.push_back(std::move(question));
  return ordered;
}

std::vector<TrustedProject> allowing(std::vector<TrustedProject> trusted, const TrustQuestion& question) {
  auto project = std::ranges::find(trusted, question.project, &TrustedProject::folder);
  if (project == trusted.end()) project = trusted.insert(trusted.end(), TrustedProject{question.project, {}});
  for (const std::string& fingerprint : question.fingerprints) {
    if (std::ranges::find(project->allowedEntries, fingerprint) == project->allowedEntries.end()) {
      project->allowedEntries.push_back(fingerprint);
    }
  }
  return trusted;
}

std::string projectTrustQuestion(const std::string& project, std::string_view home) {
  return "Run these commands from " + displaySafeText(abbreviatePath(project, home)) + " to check them?";
}

}  // namespace lanternwick
