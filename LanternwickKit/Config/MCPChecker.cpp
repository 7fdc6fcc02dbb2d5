#include "LanternwickKit/Config/MCPChecker.hpp"

#include "LanternwickKit/Platform/HTTPFetch.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ChildProcess.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace lanternwick {

MCPCheckResult MCPCheckResult::passed(std::optional<std::string> server, std::optional<std::string> version,
                                      std::optional<int64_t> tools) {
  return {Kind::ok, std::move(server), std::move(version), tools, {}};
}

MCPCheckResult MCPCheckResult::failure(std::string message) {
  return {Kind::failed, std::nullopt, std::nullopt, std::nullopt, std::move(message)};
}

MCPCheckResult MCPCheckResult::unchecked(std::string message) {
  return {Kind::cannotCheck, std::nullopt, std::nullopt, std::nullopt, std::move(message)};
}

MCPCheckResult MCPCheckResult::signIn() { return {Kind::needsSignIn, std::nullopt, std::nullopt, std::nullopt, {}}; }

namespace {

using Clock = std::chrono::steady_clock;
using Environment = MCPDefinition::Environment;

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string needsVariablesSentence(const std::vector<std::string>& names) {
  return "It needs " + joined(names) + ", which is set in your shell, so Lanternwick can't see it.";
}

constexpr std::string_view notHTTPSentence = "Its address isn't an http or https address, so Lanternwick can't check it.";

// Spaces, tabs and the other space separators, but never a line break.
bool isSpaceSeparator(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u1680' || (c >= U'\u2000' && c <= U'\u200A') ||
         c == U'\u202F' || c == U'\u205F' || c == U'\u3000';
}

std::string_view trimmedSpaces(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    std::size_t start = offset;
    if (!isSpaceSeparator(decodeUTF8(text, offset))) {
      begin = std::min(begin, start);
      end = offset;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// The non-empty lines of a server's output. Its messages end at every line
// feed (a carriage return before it is dropped): a server that ends its lines
// with both still writes one message per line, and its log line must not
// swallow the answer after it.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::optional<Node> parsedJSON(std::string_view text) {
  auto node = JSONParser{}.parse(text);
  if (!node) return std::nullopt;
  return std::move(*node);
}

// Sets a header, replacing one of the same name in any case.
void setHeader(HTTPHeaders& headers, const std::string& name, const std::string& value) {
  std::string key = lowercased(name);
  std::erase_if(headers, [&key](const auto& header) { return lowercased(header.first) == key; });
  headers.emplace_back(name, value);
}

// Redirects are followed only while scheme, host and port stay the same, so
// the configured headers never reach another server.
HTTPRequest requestFor(const std::string& url, const std::string& origin) {
  HTTPRequest request;
  request.url = url;
  request.timeLimit = std::chrono::milliseconds(static_cast<int64_t>(MCPChecker::httpTimeout * 1000));
  request.maxRedirects = MCPChecker::maximumRedirects;
  request.allowRedirect = [origin](const std::string& next) { return httpOrigin(next) == origin; };
  return request;
}

// A transport error names the address, which may carry a token in its query.
MCPCheckResult unreachable(const HTTPError& error) {
  return MCPCheckResult::failure("Couldn't reach it: " + maskSecretValue(error.message));
}

MCPCheckResult statusResult(long status) {
  return MCPCheckResult::failure("It answered with HTTP " + std::to_string(status) + ".");
}

// One conversation with a started server: what it wrote to standard output
// so far, whole, and the end of what it wrote to standard error. Both pipes
// are read on every turn, so neither can fill up and stall the server.
class Conversation {
 public:
  explicit Conversation(ChildProcess& child) : child_(child) {}

  // Writes one message and a line feed. A server that closed its input (it
  // ended, for one) can't take it; the wait that follows tells how it ended.
  void send(const std::string& message, Clock::time_point deadline) {
    (void)child_.write(message + "\n", deadline);
    keepErrorTail();
  }

  // The first line answering `id`, reading until the server ends or the
  // limit passes. The whole output is searched each time, from its start.
  std::optional<std::string> waitForResponse(int id, double limit) {
    if (limit <= 0) return std::nullopt;
    Clock::time_point deadline = after(limit);
    for (;;) {
      if (auto line = MCPChecker::responseLine(output_, id)) return line;
      if (child_.status()) {
        // It ended: take what its pipe still holds, then give up.
        while (auto rest = child_.readLine(ChildProcess::Stream::standardOutput, Clock::now())) {
          output_ += *rest + "\n";
        }
        keepErrorTail();
        return MCPChecker::responseLine(output_, id);
      }
      Clock::time_point now = Clock::now();
      if (now >= deadline) return std::nullopt;
      Clock::time_point turnEnd = std::min(deadline, now + turn);
      if (auto line = child_.readLine(ChildProcess::Stream::standardOutput, turnEnd)) {
        output_ += *line + "\n";
      } else if (Clock::now() < turnEnd) {
        // Its output is closed while it still runs: wait out the turn.
        (void)child_.waitForEnd(turnEnd);
      }
      keepErrorTail();
    }
  }

  // The last non-empty line it wrote to standard error, secrets masked, at
  // most 200 characters; nothing when it wrote none.
  std::optional<std::string> lastErrorLine() {
    // What an ended server wrote last may still be in the pipe; a helper it
    // left holding the pipe open gets a moment, not the whole wait.
    if (child_.status()) (void)child_.waitForEndOfStream(ChildProcess::Stream::standardError, after(errorDrainSeconds));
    keepErrorTail();
    std::vector<std::string_view> lines = nonEmptyLines(errorTail_);
    if (lines.empty()) return std::nullopt;
    std::string masked = maskSecretValue(repairedUTF8(lines.back()));
    return std::string(graphemePrefix(masked, 200));
  }

  // Closes its input, gives it a moment to end by itself, then ends its
  // whole group: a server's own helpers never outlive the check. The
  // ChildProcess kills what ignores SIGTERM and reaps every child.
  void stop() {
    child_.closeInput();
    (void)child_.waitForEnd(after(MCPChecker::stopWaitSeconds));
    child_.terminate();
  }

 private:
  static constexpr auto turn = std::chrono::milliseconds(50);
  static constexpr double errorDrainSeconds = 0.2;
  // Only the last lines of standard error are ever shown.
  static constexpr std::size_t errorTailBytes = 64 * 1024;

  void keepErrorTail() {
    errorTail_ += child_.takeOutput(ChildProcess::Stream::standardError);
    if (errorTail_.size() > errorTailBytes) errorTail_.erase(0, errorTail_.size() - errorTailBytes);
  }

  ChildProcess& child_;
  std::string output_;
  std::string errorTail_;
};

// How many tools the answer to "tools/list" lists. The answer's piece may
// hold the line before it too: after a line ended by a carriage return and a
// line feed, which doesn't split pieces, so each line of it is tried.
std::optional<int64_t> toolCount(std::string_view piece) {
  while (!piece.empty()) {
    std::size_t end = piece.find('\n');
    std::optional<Node> node = parsedJSON(piece.substr(0, end));
    piece = end == std::string_view::npos ? std::string_view() : piece.substr(end + 1);
    if (!node || !node->value.isObject()) continue;
    const Node* result = node->value.lookup("result");
    const Node* list = result != nullptr && result->value.isObject() ? result->value.lookup("tools") : nullptr;
    if (list != nullptr && list->value.isArray()) return static_cast<int64_t>(list->value.arrayElements()->size());
  }
  return std::nullopt;
}

bool isFolder(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && S_ISDIR(info->st_mode);
}

}  // namespace

MCPChecker::MCPChecker(const SystemFacts& facts, double timeout) : facts_(&facts), timeout_(timeout) {}

std::string MCPChecker::initializeMessage(int id) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"initialize","params":{"protocolVersion":")" + std::string(protocolVersion) +
         R"(","capabilities":{},"clientInfo":{"name":"Lanternwick","version":"1.0"}}})";
}

std::string MCPChecker::initializedNotification() {
  return R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
}

std::string MCPChecker::toolsListRequest() { return R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})"; }

std::optional<std::string> MCPChecker::responseLine(std::string_view output, int id) {
  std::string tight = "\"id\":" + std::to_string(id);
  std::string spaced = "\"id\": " + std::to_string(id);
  for (std::string_view line : nonEmptyLines(output)) {
    if (line.find(tight) != std::string_view::npos || line.find(spaced) != std::string_view::npos) {
      return std::string(line);
    }
  }
  return std::nullopt;
}

std::optional<MCPChecker::Handshake> MCPChecker::parseHandshake(std::string_view text) {
  for (std::string_view line : nonEmptyLines(text)) {
    if (line.starts_with("data:")) line.remove_prefix(5);
    std::optional<Node> node = parsedJSON(trimmedSpaces(line));
    if (!node || !node->value.isObject()) continue;
    const Node* result = node->value.lookup("result");
    if (result == nullptr || !result->value.isObject()) continue;
    Handshake handshake;
    if (const Node* info = result->value.lookup("serverInfo"); info != nullptr && info->value.isObject()) {
      if (const Node* name = info->value.lookup("name"); name != nullptr && name->value.isString()) {
        handshake.name = std::string(*name->value.stringValue());
      }
      if (const Node* version = info->value.lookup("version"); version != nullptr && version->value.isString()) {
        handshake.version = std::string(*version->value.stringValue());
      }
    }
    return handshake;
  }
  return std::nullopt;
}

MCPCheckResult MCPChecker::check(const MCPDefinition& definition, const std::optional<std::string>& project) const {
  if (definition.url) return definition.type == "sse" ? checkSSE(definition) : checkHTTP(definition);
  return checkStdio(definition, project);
}

MCPCheckResult MCPChecker::checkStdio(const MCPDefinition& definition,
                                      const std::optional<std::string>& project) const {
  if (!definition.command || definition.command->empty()) return MCPCheckResult::unchecked("It has no command to run.");

  // Each env entry sees the app's environment only, never its neighbours;
  // the command and the arguments see the entries too.
  const Environment base = facts_->environmentWithPath();
  Environment environment = base;
  for (const auto& [name, value] : definition.env) {
    std::optional<std::string> expanded = MCPDefinition::expand(value, base);
    if (!expanded) return MCPCheckResult::unchecked(needsVariablesSentence(MCPDefinition::variableNames(value)));
    environment[name] = std::move(*expanded);
  }
  std::optional<std::string> command = MCPDefinition::expand(*definition.command, environment);
  if (!command) return MCPCheckResult::unchecked("Its command uses a variable Lanternwick can't see.");
  std::vector<std::string> arguments;
  for (const std::string& argument : definition.args) {
    std::optional<std::string> expanded = MCPDefinition::expand(argument, environment);
    if (!expanded) return MCPCheckResult::unchecked("Its arguments use a variable Lanternwick can't see.");
    arguments.push_back(std::move(*expanded));
  }

  std::string program;
  if (command->find('/') != std::string::npos) {
    program = command->starts_with("~/") ? homeFolder() + command->substr(1) : *command;
    if (!SystemFacts::isExecutableFile(program)) {
      return MCPCheckResult::failure("`" + *command + "` doesn't exist or can't run.");
    }
  } else {
    std::optional<std::string> found = facts_->commandPath(*command);
    if (!found) return MCPCheckResult::failure("`" + *command + "` isn't on your PATH.");
    program = std::move(*found);
  }

  ChildProcess::Options options;
  options.executable = program;
  options.arguments = std::move(arguments);
  if (project && isFolder(*project)) options.workingFolder = *project;
  options.environment = std::move(environment);
  options.writableInput = true;
  auto started = ChildProcess::start(options);
  if (!started) return MCPCheckResult::failure("Couldn't start it: " + started.error().message);
  ChildProcess& child = *started;
  Conversation conversation(child);

  conversation.send(initializeMessage(1), after(timeout_));
  std::optional<std::string> answer = conversation.waitForResponse(1, timeout_);
  if (!answer) {
    std::optional<std::string> errorLine = conversation.lastErrorLine();
    MCPCheckResult result;
    if (child.status()) {
      result = MCPCheckResult::failure(errorLine ? "It exited: " + *errorLine : "It exited before answering.");
    } else {
      result = MCPCheckResult::failure("It started but didn't answer within " +
                                       std::to_string(static_cast<int64_t>(timeout_)) + " seconds.");
    }
    conversation.stop();
    return result;
  }
  std::optional<Handshake> handshake = parseHandshake(*answer);
  if (!handshake) {
    conversation.stop();
    return MCPCheckResult::failure("It answered, but not with an MCP handshake.");
  }

  conversation.send(initializedNotification(), after(toolsListTimeout));
  conversation.send(toolsListRequest(), after(toolsListTimeout));
  std::optional<int64_t> tools;
  if (std::optional<std::string> line = conversation.waitForResponse(2, toolsListTimeout)) tools = toolCount(*line);
  conversation.stop();
  return MCPCheckResult::passed(std::move(handshake->name), std::move(handshake->version), tools);
}

MCPCheckResult MCPChecker::checkHTTP(const MCPDefinition& definition) const {
  const Environment base = facts_->environmentWithPath();
  std::optional<std::string> url = MCPDefinition::expand(*definition.url, base);
  if (!url) return MCPCheckResult::unchecked("Its address uses a variable Lanternwick can't see.");
  std::optional<std::string> origin = httpOrigin(*url);
  if (!origin) return MCPCheckResult::unchecked(std::string(notHTTPSentence));
  auto resolved = MCPDefinition::resolvedHeaders(definition, base);
  if (!resolved) return MCPCheckResult::unchecked(needsVariablesSentence(MCPDefinition::referencedVariables(definition)));

  HTTPRequest request = requestFor(*url, *origin);
  request.method = "POST";
  setHeader(request.headers, "Content-Type", "application/json");
  setHeader(request.headers, "Accept", "application/json, text/event-stream");
  setHeader(request.headers, "MCP-Protocol-Version", std::string(protocolVersion));
  for (const auto& [name, value] : *resolved) setHeader(request.headers, name, value);
  request.body = initializeMessage(1);

  auto response = fetchHTTP(request);
  if (!response) return unreachable(response.error());
  if (response->status == 401 || response->status == 403) return MCPCheckResult::signIn();
  if (response->status < 200 || response->status > 299) return statusResult(response->status);
  std::optional<Handshake> handshake = parseHandshake(repairedUTF8(response->body));
  if (!handshake) return MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt);
  return MCPCheckResult::passed(std::move(handshake->name), std::move(handshake->version), std::nullopt);
}

MCPCheckResult MCPChecker::checkSSE(const MCPDefinition& definition) const {
  constexpr std::string_view variableSentence = "It uses a variable Lanternwick can't see.";
  const Environment base = facts_->environmentWithPath();
  std::optional<std::string> url = MCPDefinition::expand(*definition.url, base);
  if (!url) return MCPCheckResult::unchecked(std::string(variableSentence));
  std::optional<std::string> origin = httpOrigin(*url);
  if (!origin) return MCPCheckResult::unchecked(std::string(notHTTPSentence));
  auto resolved = MCPDefinition::resolvedHeaders(definition, base);
  if (!resolved) return MCPCheckResult::unchecked(std::string(variableSentence));

  HTTPRequest request = requestFor(*url, *origin);
  setHeader(request.headers, "Accept", "text/event-stream");
  for (const auto& [name, value] : *resolved) setHeader(request.headers, name, value);
  // An event stream stays open: its head is the answer, its events are never read.
  request.stopAfterHead = true;

  auto response = fetchHTTP(request);
  if (!response) return unreachable(response.error());
  if (response->status == 401 || response->status == 403) return MCPCheckResult::signIn();
  if (response->status < 200 || response->status > 299) return statusResult(response->status);
  return MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace lanternwick
