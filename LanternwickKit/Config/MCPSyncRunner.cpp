#include "LanternwickKit/Config/MCPSyncRunner.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>

#include <cerrno>
#include <map>

namespace lanternwick {

namespace {

std::unexpected<MCPSyncError> failure(std::string message) { return std::unexpected(MCPSyncError{std::move(message)}); }

Value valueOf(const JSONValue& value) {
  if (const auto* text = std::get_if<std::string>(&value.content)) return Value::string(*text);
  if (const auto* elements = std::get_if<JSONValue::Array>(&value.content)) {
    std::vector<Value> values;
    for (const JSONValue& element : *elements) values.push_back(valueOf(element));
    return makeArray(std::move(values));
  }
  std::vector<std::pair<std::string, Value>> members;
  for (const auto& [key, member] : std::get<JSONValue::Object>(value.content)) members.emplace_back(key, valueOf(member));
  return makeObject(std::move(members));
}

// The value with the keys of every object in ascending order, the last of a
// repeated key kept (as every reader of the file takes it); nothing else changes.
Value sortedKeys(const Value& value) {
  if (auto elements = value.arrayElements()) {
    std::vector<Value> values;
    for (const Node& element : *elements) values.push_back(sortedKeys(element.value));
    return makeArray(std::move(values));
  }
  if (auto members = value.objectMembers()) {
    std::map<std::string, Value> byKey;
    for (const Member& member : *members) byKey.insert_or_assign(std::string(member.key()), sortedKeys(member.value.value));
    return makeObject(std::vector<std::pair<std::string, Value>>(byKey.begin(), byKey.end()));
  }
  return value;
}

// The first characters of a failing command's output, trimmed, secrets masked.
std::string shownOutput(const ProcessRunner::Output& output) {
  std::string_view error = trimmedWhiteSpace(output.standardError);
  std::string_view text = error.empty() ? trimmedWhiteSpace(output.standardOutput) : error;
  std::string masked = maskSecretValue(text);
  return std::string(graphemePrefix(masked, MCPSyncRunner::shownOutputCharacters));
}

}  // namespace

std::expected<void, MCPSyncError> MCPSyncRunner::run(const MCPSyncPlan& plan, const std::string& reason) const {
  for (const std::string& path : plan.touches) {
    if (!pathExists(path)) continue;
    if (!history_->save(path, reason, {})) return failure(std::string(ConfigHistory::noCopySentence));
  }
  // The tools' commands run in the project and may run git there: none of
  // its repository's programs run then.
  const ProcessRunner::Environment environment = GitService::withSafeGitSettings(facts_->environmentWithPath());
  for (const MCPSyncPlan::Step& step : plan.steps) {
    std::expected<void, MCPSyncError> done;
    if (const auto* command = std::get_if<MCPSyncPlan::Run>(&step)) {
      done = runCommand(*command, environment);
    } else {
      done = setJSON(std::get<MCPSyncPlan::SetJSON>(step));
    }
    if (!done) return done;
  }
  return {};
}

std::expected<void, MCPSyncError> MCPSyncRunner::runCommand(const MCPSyncPlan::Run& step,
                                                            const ProcessRunner::Environment& environment) const {
  if (step.arguments.empty()) return failure("The command isn't installed.");
  const std::string& name = step.arguments.front();
  std::optional<std::string> program = facts_->commandPath(name);
  if (!program) return failure(name + " isn't installed.");
  std::vector<std::string> arguments(step.arguments.begin() + 1, step.arguments.end());
  auto output = ProcessRunner::run(*program, arguments, step.cwd, environment, commandTimeLimit);
  if (step.mayFail) return {};
  if (!output) return failure(name + " said: ");
  if (output->status != 0 || output->timedOut) return failure(name + " said: " + shownOutput(*output));
  return {};
}

std::expected<void, MCPSyncError> MCPSyncRunner::setJSON(const MCPSyncPlan::SetJSON& step) {
  auto couldNotWrite = [&step](int errorNumber) {
    return failure("Couldn't write " + step.path + ": " + errorText(errorNumber) + ".");
  };
  Value document = Value::object({});
  auto text = readFile(step.path);
  if (!text && text.error().errorNumber != ENOENT) return couldNotWrite(text.error().errorNumber);
  if (text && !text->empty()) {
    auto parsed = JSONParser{}.parse(*text);
    if (!parsed || !parsed->value.isObject()) {
      return failure(lastPathComponent(step.path) + " isn't valid JSON, so Lanternwick left it alone.");
    }
    document = std::move(parsed->value);
  }

  // Only the copied server's entry changes: every other member of the file,
  // and every other server, is written back as it was read.
  std::vector<std::pair<std::string, Value>> members;
  Value servers = Value::object({});
  for (const Member& member : *document.objectMembers()) {
    if (member.key() == "mcpServers") {
      if (member.value.value.isObject()) {
        servers = member.value.value;
      } else {
        servers = Value::object({});
      }
      continue;
    }
    members.emplace_back(member.key(), member.value.value);
  }
  std::vector<std::pair<std::string, Value>> serverMembers;
  for (const Member& member : *servers.objectMembers()) {
    if (member.key() != step.name) serverMembers.emplace_back(member.key(), member.value.value);
  }
  serverMembers.emplace_back(step.name, valueOf(JSONValue::object(step.value)));
  members.emplace_back("mcpServers", makeObject(std::move(serverMembers)));

  if (auto folder = createFolders(parentFolder(step.path)); !folder) return couldNotWrite(folder.error().errorNumber);
  std::string json = writeJSON(sortedKeys(makeObject(std::move(members))), JSONStyle::pretty);
  if (auto written = writeUserFileAtomically(step.path, json); !written) {
    return couldNotWrite(written.error().errorNumber);
  }
  return {};
}

}  // namespace lanternwick
