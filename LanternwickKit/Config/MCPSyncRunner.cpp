#include "LanternwickKit/Config/MCPSyncRunner.hpp"

#include "LanternwickKit/Platform/ErrorText.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <optional>

namespace lanternwick {

namespace {

std::unexpected<MCPSyncError> failure(std::string message) { return std::unexpected(MCPSyncError{std::move(message)}); }

// The refusal to change a project's file that a link would carry out of the
// project (a link it committed, or a folder of it that is a link now),
// checked before a copy is saved or anything written.
std::optional<std::string> leavingProject(const std::string& path, const std::optional<std::string>& project) {
  if (!project) return std::nullopt;
  if (auto inside = projectWriteDestination(path, *project);
      !inside && inside.error().errorNumber == leavesProjectErrorNumber) {
    return inside.error().message;
  }
  if (auto plain = refuseLinkedProjectFolders(path, *project); !plain) return plain.error().message;
  return std::nullopt;
}

// The project folder the plan's target was found in, when `path` lies in it.
std::optional<std::string> foundIn(const MCPSyncPlan& plan, const std::string& path) {
  if (plan.projectRoot && isSameOrInside(path, *plan.projectRoot)) return plan.projectRoot;
  return std::nullopt;
}

// The project a file the plan touches belongs to: the one its target was
// found in, or else the one its path tells.
std::optional<std::string> projectOf(const MCPSyncPlan& plan, const std::string& path) {
  if (auto found = foundIn(plan, path)) return found;
  return projectFolderHolding(path);
}

// A project folder is reached from the home folder without following a
// link, as a restore reaches it: a folder above it that the project made a
// link since the plan can't carry the copy, or the copy saved before it, out.
const ProjectWalk fromHomeFolder{std::nullopt, true, {}};

Value valueOf(const JSONValue& value) {
  if (const auto* text = std::get_if<std::string>(&value.content)) return Value::string(*text);
  if (const auto* elements = std::get_if<JSONValue::Array>(&value.content)) {
    std::vector<Value> values;
    for (const JSONValue& element : *elements) values.push_back(valueOf(element));
    return makeArray(std::move(values));
  }
  std::vector<std::pair<std::string, Value>> members;
  for (const auto& [key, member] : std::get<JSONValue::Object>(value.content))
    members.emplace_back(key, valueOf(member));
  return makeObject(std::move(members));
}

// Where the members of an object stand in a JSON text the strict parser
// accepted: byte offsets, so an edit can change one member's text and leave
// every other byte of the file as the user (or Cursor) wrote it. Reading it
// back through a tree would turn 12345678901234567890 into the nearest
// double, 1.50 into 1.5, and reorder keys.
struct MemberPlace {
  std::string key;  // unescaped
  std::size_t keyStart = 0;
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;  // one past the value's last byte
};

struct ObjectPlace {
  std::size_t open = 0;   // the "{"
  std::size_t close = 0;  // the "}"
  std::vector<MemberPlace> members;
};

class JSONPlaces {
 public:
  explicit JSONPlaces(std::string_view text) : text_(text) {}

  std::size_t skipSpace(std::size_t at) const {
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) ++at;
    return at;
  }

  // One past the value starting at `at`.
  std::size_t valueEnd(std::size_t at) const {
    if (at >= text_.size()) return at;
    if (text_[at] == '"') return stringEnd(at);
    if (text_[at] == '{' || text_[at] == '[') {
      int depth = 0;
      while (at < text_.size()) {
        char c = text_[at];
        if (c == '"') {
          at = stringEnd(at);
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
      }
      return at;
    }
    while (at < text_.size() && text_[at] != ',' && text_[at] != '}' && text_[at] != ']' && text_[at] != ' ' &&
           text_[at] != '\t' && text_[at] != '\n' && text_[at] != '\r') {
      ++at;
    }
    return at;
  }

  // The object whose "{" is at `open`; nothing when the text isn't one there.
  std::optional<ObjectPlace> object(std::size_t open) const {
    if (open >= text_.size() || text_[open] != '{') return std::nullopt;
    ObjectPlace place{open, 0, {}};
    std::size_t at = skipSpace(open + 1);
    if (at < text_.size() && text_[at] == '}') {
      place.close = at;
      return place;
    }
    while (at < text_.size() && text_[at] == '"') {
      MemberPlace member;
      member.keyStart = at;
      std::size_t keyEnd = stringEnd(at);
      auto key = JSONParser{}.parse(text_.substr(at, keyEnd - at));
      if (!key || !key->value.isString()) return std::nullopt;
      member.key = std::string(*key->value.stringValue());
      at = skipSpace(keyEnd);
      if (at >= text_.size() || text_[at] != ':') return std::nullopt;
      member.valueStart = skipSpace(at + 1);
      member.valueEnd = valueEnd(member.valueStart);
      place.members.push_back(std::move(member));
      at = skipSpace(place.members.back().valueEnd);
      if (at < text_.size() && text_[at] == '}') {
        place.close = at;
        return place;
      }
      if (at >= text_.size() || text_[at] != ',') return std::nullopt;
      at = skipSpace(at + 1);
    }
    return std::nullopt;
  }

  // The white space a line starts with, for the line holding `at`.
  std::string indentOf(std::size_t at) const {
    std::size_t lineStart = text_.rfind('\n', at);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::size_t end = lineStart;
    while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
    return std::string(text_.substr(lineStart, end - lineStart));
  }

  // True when nothing but white space stands before `at` on its line.
  bool startsItsLine(std::size_t at) const {
    while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t')) --at;
    return at == 0 || text_[at - 1] == '\n';
  }

 private:
  std::size_t stringEnd(std::size_t at) const {
    for (++at; at < text_.size(); ++at) {
      if (text_[at] == '\\') {
        ++at;
      } else if (text_[at] == '"') {
        return at + 1;
      }
    }
    return at;
  }

  std::string_view text_;
};

// A pretty value's text with every line after the first moved right by `indent`.
std::string indented(std::string_view text, std::string_view indent) {
  std::string out;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    out.append(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    out += indent;
    start = end + 1;
  }
}

std::string prettyText(const Value& value) {
  std::string text = writeJSON(value, JSONStyle::pretty);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The text of a member added to `object` after its last member (or into an
// empty object), and where it goes.
struct Insertion {
  std::size_t start = 0;
  std::size_t end = 0;  // what it replaces: only white space
  std::string text;
};

Insertion addedMember(const JSONPlaces& places, std::string_view text, const ObjectPlace& object,
                      const std::string& key, const Value& value) {
  const std::string quotedKey = quotedJSONString(key);
  if (object.members.empty()) {
    std::string outer = places.indentOf(object.open);
    std::string inner = outer + "  ";
    return {object.open + 1, object.close,
            "\n" + inner + quotedKey + ": " + indented(prettyText(value), inner) + "\n" + outer};
  }
  const MemberPlace& last = object.members.back();
  // An object written on one line stays on one line.
  if (text.substr(object.open, last.valueEnd - object.open).find('\n') == std::string_view::npos) {
    return {last.valueEnd, last.valueEnd, ", " + quotedKey + ": " + writeJSON(value, JSONStyle::compact)};
  }
  std::string indent =
      places.startsItsLine(last.keyStart) ? places.indentOf(last.keyStart) : places.indentOf(object.open) + "  ";
  return {last.valueEnd, last.valueEnd, ",\n" + indent + quotedKey + ": " + indented(prettyText(value), indent)};
}

const MemberPlace* lastMemberNamed(const ObjectPlace& object, std::string_view key) {
  const MemberPlace* found = nullptr;
  for (const MemberPlace& member : object.members) {
    if (member.key == key) found = &member;
  }
  return found;
}

// The first characters of a failing command's output, trimmed, secrets masked.
std::string shownOutput(const ProcessRunner::Output& output) {
  std::string_view error = trimmedWhiteSpace(output.standardError);
  std::string_view text = error.empty() ? trimmedWhiteSpace(output.standardOutput) : error;
  std::string masked = displaySafeText(maskSecretValue(text));
  return std::string(graphemePrefix(masked, MCPSyncRunner::shownOutputCharacters));
}

}  // namespace

std::expected<void, MCPSyncError> MCPSyncRunner::run(const MCPSyncPlan& plan, const std::string& reason) const {
  for (const std::string& path : plan.touches) {
    if (!pathExists(path)) continue;
    if (auto refusal = leavingProject(path, projectOf(plan, path))) return failure(*refusal);
    // Only a project the target was found in is recorded as the one it was
    // saved in; the history tells any other from the path.
    if (!history_->save(path, reason, {}, foundIn(plan, path), fromHomeFolder)) {
      return failure(std::string(ConfigHistory::noCopySentence));
    }
  }
  // The tools' commands run in the project and may run git there: none of
  // its repository's programs run then.
  const ProcessRunner::Environment environment = GitService::withSafeGitSettings(facts_->environmentWithPath());
  for (const MCPSyncPlan::Step& step : plan.steps) {
    std::expected<void, MCPSyncError> done;
    if (const auto* command = std::get_if<MCPSyncPlan::Run>(&step)) {
      done = runCommand(*command, environment);
    } else {
      const auto& set = std::get<MCPSyncPlan::SetJSON>(step);
      done = setJSON(set, projectOf(plan, set.path));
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

std::expected<void, MCPSyncError> MCPSyncRunner::setJSON(const MCPSyncPlan::SetJSON& step,
                                                         const std::optional<std::string>& project) {
  auto couldNotWrite = [&step](int errorNumber) {
    return failure("Couldn't write " + step.path + ": " + errorText(errorNumber) + ".");
  };
  // A project's mcp.json may be a link the project committed: never followed out of the project.
  if (auto refusal = leavingProject(step.path, project)) return failure(*refusal);
  // A project's file is read through the walk the write takes: a folder
  // swapped for a link meanwhile can't hand the edit a file of the user's.
  std::string current;
  if (project) {
    auto read = readProjectFile(step.path, *project, fromHomeFolder);
    if (!read && read.error().errorNumber == leavesProjectErrorNumber) return failure(read.error().message);
    if (!read && read.error().errorNumber != ENOENT) return couldNotWrite(read.error().errorNumber);
    if (read) current = std::move(read->text);
  } else {
    auto text = readFile(step.path);
    if (!text && text.error().errorNumber != ENOENT) return couldNotWrite(text.error().errorNumber);
    if (text) current = std::move(*text);
  }
  auto edited = cursorFileWithServer(current, step.name, step.value);
  if (!edited) return failure(lastPathComponent(step.path) + " " + edited.error().message);
  const std::string& json = *edited;

  // The project's file is written through its folders as they are when
  // written, which the project may have changed since the look above.
  if (project) {
    if (auto written = writeProjectFileAtomically(step.path, json, *project, fromHomeFolder); !written) {
      if (written.error().errorNumber == leavesProjectErrorNumber) return failure(written.error().message);
      return couldNotWrite(written.error().errorNumber);
    }
    return {};
  }
  if (auto folder = createFolders(parentFolder(step.path)); !folder) return couldNotWrite(folder.error().errorNumber);
  if (auto written = writeUserFileAtomically(step.path, json); !written) {
    return couldNotWrite(written.error().errorNumber);
  }
  return {};
}

std::expected<std::string, MCPSyncError> MCPSyncRunner::cursorFileWithServer(std::string_view text,
                                                                             const std::string& name,
                                                                             const JSONValue::Object& entry) {
  const Value value = valueOf(JSONValue::object(entry));
  if (trimmedWhiteSpace(text).empty()) {
    return writeJSON(makeObject({{"mcpServers", makeObject({{name, value}})}}), JSONStyle::pretty);
  }
  auto parsed = JSONParser{}.parse(text);
  if (!parsed || !parsed->value.isObject()) return failure("isn't valid JSON, so Lanternwick left it alone.");

  // A byte-order mark stays where it is, before the object.
  const JSONPlaces places(text);
  const std::size_t rootStart = places.skipSpace(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  std::optional<ObjectPlace> root = places.object(rootStart);
  auto unsafe = [] {
    return failure("couldn't be changed in place, so Lanternwick left it alone.");
  };
  if (!root) return unsafe();

  Insertion edit;
  const MemberPlace* servers = lastMemberNamed(*root, "mcpServers");
  std::optional<ObjectPlace> serverList = servers != nullptr ? places.object(servers->valueStart) : std::nullopt;
  if (servers == nullptr) {
    edit = addedMember(places, text, *root, "mcpServers", makeObject({{name, value}}));
  } else if (!serverList) {
    // "mcpServers" of another kind holds no server to keep: it becomes the list.
    std::string indent = places.indentOf(servers->keyStart);
    std::string inner = indent + "  ";
    edit = {servers->valueStart, servers->valueEnd,
            "{\n" + inner + quotedJSONString(name) + ": " + indented(prettyText(value), inner) + "\n" + indent + "}"};
  } else if (const MemberPlace* existing = lastMemberNamed(*serverList, name)) {
    std::string indent = places.startsItsLine(existing->keyStart) ? places.indentOf(existing->keyStart)
                                                                  : places.indentOf(serverList->open) + "  ";
    bool oneLine =
        text.substr(serverList->open, serverList->close - serverList->open).find('\n') == std::string_view::npos;
    edit = {existing->valueStart, existing->valueEnd,
            oneLine ? writeJSON(value, JSONStyle::compact) : indented(prettyText(value), indent)};
  } else {
    edit = addedMember(places, text, *serverList, name, value);
  }
  std::string result(text.substr(0, edit.start));
  result += edit.text;
  result += text.substr(edit.end);

  // The edit must read back as the file with that one server set.
  auto check = JSONParser{}.parse(result);
  if (!check || !check->value.isObject()) return unsafe();
  const Node* list = check->value.lookup("mcpServers");
  const Node* written = list != nullptr ? list->value.lookup(name) : nullptr;
  if (written == nullptr || written->value.jsonText() != value.jsonText()) return unsafe();
  return result;
}

}  // namespace lanternwick
