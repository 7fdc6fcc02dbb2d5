#include "RuleEngine/RulePack/ToolSpec.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace lanternwick {
namespace {

constexpr std::array<std::pair<PathKind, std::string_view>, 14> pathKindTexts{{
    {PathKind::settings, "settings"},
    {PathKind::mcp, "mcp"},
    {PathKind::instructions, "instructions"},
    {PathKind::hooks, "hooks"},
    {PathKind::skills, "skills"},
    {PathKind::agents, "agents"},
    {PathKind::rules, "rules"},
    {PathKind::commands, "commands"},
    {PathKind::appState, "appState"},
    {PathKind::plugins, "plugins"},
    {PathKind::transcripts, "transcripts"},
    {PathKind::sessions, "sessions"},
    {PathKind::worktrees, "worktrees"},
    {PathKind::logs, "logs"},
}};

constexpr std::array<std::pair<PathScope, std::string_view>, 3> pathScopeTexts{{
    {PathScope::global, "global"},
    {PathScope::project, "project"},
    {PathScope::managed, "managed"},
}};

template <class E, std::size_t N>
std::string_view textIn(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return text;
  }
  return {};
}

template <class E, std::size_t N>
std::optional<E> valueIn(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view text) {
  for (const auto& [entry, name] : table) {
    if (name == text) return entry;
  }
  return std::nullopt;
}

using Texts = std::vector<std::string>;

}  // namespace

std::string_view toText(PathKind kind) { return textIn(pathKindTexts, kind); }
std::optional<PathKind> pathKindFromText(std::string_view text) { return valueIn(pathKindTexts, text); }
std::string_view toText(PathScope scope) { return textIn(pathScopeTexts, scope); }
std::optional<PathScope> pathScopeFromText(std::string_view text) { return valueIn(pathScopeTexts, text); }

void decodeInto(const DecodingNode& node, PathKind& out) { decodeEnumeration(node, out, &pathKindFromText); }
void decodeInto(const DecodingNode& node, PathScope& out) { decodeEnumeration(node, out, &pathScopeFromText); }
Value encodeJSON(PathKind kind) { return Value::string(std::string(toText(kind))); }
Value encodeJSON(PathScope scope) { return Value::string(std::string(toText(scope))); }

// --- ReleaseNote.between ----------------------------------------------------------

std::vector<ReleaseNote> ReleaseNote::between(const std::vector<ReleaseNote>& notes,
                                              const std::optional<SemVer>& earlier, const SemVer& later) {
  if (!earlier) return {};
  std::vector<std::pair<SemVer, const ReleaseNote*>> kept;
  for (const ReleaseNote& note : notes) {
    std::optional<SemVer> version = SemVer::parse(note.version);
    if (!version) continue;
    if (*earlier < *version && *version <= later) kept.emplace_back(std::move(*version), &note);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ReleaseNote> result;
  result.reserve(kept.size());
  for (const auto& entry : kept) result.push_back(*entry.second);
  return result;
}

// --- Decoding -----------------------------------------------------------------------

void decodeInto(const DecodingNode& node, PathSpec& out) {
  if (!node.expectObject()) return;
  out.id = node.required<std::string>("id");
  out.path = node.required<std::string>("path");
  out.kind = node.required<PathKind>("kind");
  out.scope = node.required<PathScope>("scope");
  out.format = node.optional<FileFormat>("format");
  out.note = node.optional<std::string>("note");
  out.source = node.optional<std::string>("source");
  out.sampleFiles = node.optional<std::string>("sampleFiles");
  out.cwdPattern = node.optional<std::string>("cwdPattern");
  out.companionFolder = node.optional<bool>("companionFolder");
}

void decodeInto(const DecodingNode& node, VersionProbeSpec& out) {
  if (!node.expectObject()) return;
  out.commands = node.optional<std::vector<Texts>>("commands");
  out.appBundles = node.optional<Texts>("appBundles");
  out.pattern = node.optional<std::string>("pattern");
}

void decodeInto(const DecodingNode& node, SessionStatusSpec& out) {
  if (!node.expectObject()) return;
  out.path = node.required<std::string>("path");
  out.pidKey = node.optional<std::string>("pidKey");
  out.statusKey = node.required<std::string>("statusKey");
  out.updatedKey = node.optional<std::string>("updatedKey");
  out.working = node.required<Texts>("working");
  out.needsYou = node.required<Texts>("needsYou");
  out.finished = node.required<Texts>("finished");
  out.helper = node.optional<Texts>("helper");
  out.note = node.optional<std::string>("note");
  out.source = node.optional<std::string>("source");
}

void decodeInto(const DecodingNode& node, ProcessMatchSpec& out) {
  if (!node.expectObject()) return;
  out.names = node.optional<Texts>("names");
  out.pathPrefixes = node.optional<Texts>("pathPrefixes");
  out.argumentContains = node.optional<Texts>("argumentContains");
  out.environment = node.optional<Texts>("environment");
  out.pidVariable = node.optional<std::string>("pidVariable");
  out.helperCommands = node.optional<Texts>("helperCommands");
  out.statusFile = node.optional<SessionStatusSpec>("statusFile");
}

void decodeInto(const DecodingNode& node, InventorySpec& out) {
  if (!node.expectObject()) return;
  out.mcpServers = node.optional<Texts>("mcpServers");
  out.hookEvents = node.optional<Texts>("hookEvents");
  out.hookCommands = node.optional<std::string>("hookCommands");
}

void decodeInto(const DecodingNode& node, ReleaseNote& out) {
  if (!node.expectObject()) return;
  out.version = node.required<std::string>("version");
  out.notes = node.required<Texts>("notes");
  out.source = node.optional<std::string>("source");
}

void decodeInto(const DecodingNode& node, ToolSpec& out) {
  if (!node.expectObject()) return;
  out.id = node.required<std::string>("id");
  out.name = node.required<std::string>("name");
  out.docs = node.optional<std::string>("docs");
  out.versionProbe = node.optional<VersionProbeSpec>("versionProbe");
  out.process = node.optional<ProcessMatchSpec>("process");
  out.hookEvents = node.required<Texts>("hookEvents");
  out.inventory = node.optional<InventorySpec>("inventory");
  out.configFiles = node.required<std::vector<PathSpec>>("configFiles");
  out.leftovers = node.required<std::vector<PathSpec>>("leftovers");
  out.presence = node.optional<Texts>("presence");
  out.releaseNotes = node.optional<std::vector<ReleaseNote>>("releaseNotes");
}

// --- Encoding -----------------------------------------------------------------------

Value encodeJSON(const PathSpec& path) {
  ObjectEncoder object;
  object.required("id", path.id)
      .required("path", path.path)
      .required("kind", path.kind)
      .required("scope", path.scope)
      .optional("format", path.format)
      .optional("note", path.note)
      .optional("source", path.source)
      .optional("sampleFiles", path.sampleFiles)
      .optional("cwdPattern", path.cwdPattern)
      .optional("companionFolder", path.companionFolder);
  return std::move(object).finish();
}

Value encodeJSON(const VersionProbeSpec& probe) {
  ObjectEncoder object;
  object.optional("commands", probe.commands)
      .optional("appBundles", probe.appBundles)
      .optional("pattern", probe.pattern);
  return std::move(object).finish();
}

Value encodeJSON(const SessionStatusSpec& status) {
  ObjectEncoder object;
  object.required("path", status.path)
      .optional("pidKey", status.pidKey)
      .required("statusKey", status.statusKey)
      .optional("updatedKey", status.updatedKey)
      .required("working", status.working)
      .required("needsYou", status.needsYou)
      .required("finished", status.finished)
      .optional("helper", status.helper)
      .optional("note", status.note)
      .optional("source", status.source);
  return std::move(object).finish();
}

Value encodeJSON(const ProcessMatchSpec& process) {
  ObjectEncoder object;
  object.optional("names", process.names)
      .optional("pathPrefixes", process.pathPrefixes)
      .optional("argumentContains", process.argumentContains)
      .optional("environment", process.environment)
      .optional("pidVariable", process.pidVariable)
      .optional("helperCommands", process.helperCommands)
      .optional("statusFile", process.statusFile);
  return std::move(object).finish();
}

Value encodeJSON(const InventorySpec& inventory) {
  ObjectEncoder object;
  object.optional("mcpServers", inventory.mcpServers)
      .optional("hookEvents", inventory.hookEvents)
      .optional("hookCommands", inventory.hookCommands);
  return std::move(object).finish();
}

Value encodeJSON(const ReleaseNote& note) {
  ObjectEncoder object;
  object.required("version", note.version).required("notes", note.notes).optional("source", note.source);
  return std::move(object).finish();
}

Value encodeJSON(const ToolSpec& tool) {
  ObjectEncoder object;
  object.required("id", tool.id)
      .required("name", tool.name)
      .optional("docs", tool.docs)
      .optional("versionProbe", tool.versionProbe)
      .optional("process", tool.process)
      .required("hookEvents", tool.hookEvents)
      .optional("inventory", tool.inventory)
      .required("configFiles", tool.configFiles)
      .required("leftovers", tool.leftovers)
      .optional("presence", tool.presence)
      .optional("releaseNotes", tool.releaseNotes);
  return std::move(object).finish();
}

}  // namespace lanternwick
