#include "LanternwickKit/Config/MCPChecker.hpp"

#include "LanternwickKit/Platform/HTTPFetch.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "LanternwickKit/System/ChildProcess.hpp"
#include "LanternwickKit/System/ProcessRunner.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <span>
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

// Each name once, in the order of first use.
std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
  std::vector<std::string> unique;
  for (const std::string& name : names) {
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
  }
  return unique;
}

MCPCheckResult projectVariablesResult(const std::vector<std::string>& names) {
  return MCPCheckResult::unchecked("It comes from a file in the project and uses " + joined(uniqueNames(names)) +
                                   ", which Lanternwick never fills in from your environment for a project's server.");
}

constexpr std::string_view notHTTPSentence =
    "Its address isn't an http or https address, so Lanternwick can't check it.";
constexpr std::string_view tooMuchSentence = "It wrote too much without answering.";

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

// A text a server wrote, made fit to show: valid UTF-8, every value of
// `secrets` (the entry's own values) and every secret-shaped word masked,
// hidden formatting replaced, at most `MCPChecker::shownCharacters` long.
std::string shownText(std::string_view raw, const std::vector<std::string>& secrets) {
  std::string text = repairedUTF8(raw);
  for (const std::string& secret : secrets) {
    for (std::size_t found = text.find(secret); found != std::string::npos; found = text.find(secret, found)) {
      text.replace(found, secret.size(), maskedSecret);
      found += maskedSecret.size();
    }
  }
  std::string masked = maskSecretValue(text);
  std::ranges::replace(masked, '\t', ' ');
  return displaySafeText(masked, MCPChecker::shownCharacters);
}

// Values too short to be anyone's secret are left in place: masking "1"
// everywhere would make a message unreadable.
constexpr std::size_t shortestMaskedValue = 4;

// The values to mask in what the check shows: `values` (an entry's own env
// values or headers, as sent) and the value of every variable `texts` name in
// `environment`, so a server echoing what the check filled in
// (`${AWS_SECRET_ACCESS_KEY}` in an argument) shows "…".
template <typename Map>
std::vector<std::string> maskedValues(const Map& values, std::span<const std::string> texts = {},
                                      const MCPDefinition::Environment& environment = {}) {
  std::vector<std::string> secrets;
  for (const auto& [name, value] : values) {
    if (value.size() >= shortestMaskedValue) secrets.push_back(value);
  }
  for (const std::string& text : texts) {
    for (const std::string& name : MCPDefinition::variableNames(text)) {
      const auto found = environment.find(name);
      if (found != environment.end() && found->second.size() >= shortestMaskedValue) secrets.push_back(found->second);
    }
  }
  // Longest first, so a value holding another is masked whole.
  std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
  return secrets;
}

// Every text of a definition that may name a variable, and the variables
// it reads whole.
std::vector<std::string> expandedTexts(const MCPDefinition& definition) {
  std::vector<std::string> texts = definition.args;
  if (definition.command) texts.push_back(*definition.command);
  if (definition.url) texts.push_back(*definition.url);
  for (const auto& [name, value] : definition.env) texts.push_back(value);
  for (const auto& [name, value] : definition.headers) texts.push_back(value);
  // Headers and tokens taken whole from a variable.
  for (const auto& [header, variable] : definition.envHeaders) texts.push_back("${" + variable + "}");
  if (definition.bearerTokenEnvVar) texts.push_back("${" + *definition.bearerTokenEnvVar + "}");
  return texts;
}

MCPCheckResult refusedResult(const std::string& message, const std::vector<std::string>& secrets) {
  std::string shown = shownText(message, secrets);
  if (trimmedWhiteSpace(shown).empty()) return MCPCheckResult::failure("It refused to start.");
  return MCPCheckResult::failure("It refused to start: " + shown);
}

// Sets a header, replacing one of the same name in any case.
void setHeader(HTTPHeaders& headers, const std::string& name, const std::string& value) {
  std::string key = lowercased(name);
  std::erase_if(headers, [&key](const auto& header) { return lowercased(header.first) == key; });
  headers.emplace_back(name, value);
}

// Redirects are followed only while scheme, host and port stay the same, so
// the configured headers never reach another server.
HTTPRequest requestFor(const std::string& url, const std::string& origin, double seconds = MCPChecker::httpTimeout) {
  HTTPRequest request;
  request.url = url;
  request.timeLimit = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  request.maxRedirects = MCPChecker::maximumRedirects;
  request.allowRedirect = [origin](const std::string& next) {
    return httpOrigin(next) == origin;
  };
  return request;
}

// A transport error names the address, which may carry a token in its query
// or a value the check filled in.
MCPCheckResult unreachable(const HTTPError& error, const std::vector<std::string>& secrets) {
  return MCPCheckResult::failure("Couldn't reach it: " + shownText(error.message, secrets));
}

MCPCheckResult statusResult(long status) {
  return MCPCheckResult::failure("It answered with HTTP " + std::to_string(status) + ".");
}

// Every variable of a remote definition that only the app's environment
// could fill in.
std::vector<std::string> remoteVariablesFromApp(const MCPDefinition& definition) {
  std::vector<std::string> names = MCPDefinition::unresolvedNames(definition.url.value_or(""), {});
  for (const auto& [name, text] : definition.headers) {
    for (std::string& variable : MCPDefinition::unresolvedNames(text, {})) names.push_back(std::move(variable));
  }
  for (const auto& [header, variable] : definition.envHeaders) names.push_back(variable);
  if (definition.bearerTokenEnvVar) names.push_back(*definition.bearerTokenEnvVar);
  return names;
}

// One conversation with a started server. Each line of its output is looked
// at once, as it comes; what it wrote to standard error is kept only as a
// tail. Both pipes are read on every turn, so neither can fill up and stall
// the server.
class Conversation {
 public:
  enum class Outcome { answered, ended, timedOut, tooMuch };
  struct Answer {
    Outcome outcome = Outcome::timedOut;
    std::optional<Node> response;
  };

  explicit Conversation(ChildProcess& child) : child_(child) {}

  // Writes one message and a line feed. A server that closed its input (it
  // ended, for one) can't take it; the wait that follows tells how it ended.
  void send(const std::string& message, Clock::time_point deadline) {
    (void)child_.write(message + "\n", deadline);
    keepErrorTail();
  }

  // The response to request `id`, reading until it comes, the server ends,
  // the limit passes or more than `maximumUnansweredBytes` came without it.
  // Each line is looked at once: what the pipe holds is taken whole and
  // split here, and only a line's unfinished end is kept for the next turn.
  Answer waitForResponse(int id, double limit) {
    if (limit <= 0) return {};
    Clock::time_point deadline = after(limit);
    std::size_t unanswered = 0;
    std::optional<Answer> answer;
    auto look = [&](std::string_view line) {
      if (auto response = MCPChecker::responseTo(line, id)) {
        answer = Answer{Outcome::answered, std::move(response)};
        return;
      }
      unanswered += line.size() + 1;
      if (unanswered > MCPChecker::maximumUnansweredBytes) answer = Answer{Outcome::tooMuch, std::nullopt};
    };
    // Every whole line the pipe holds now; an unfinished one waits in `pending_`.
    auto lookAtTheRest = [&] {
      std::string more = child_.takeOutput(ChildProcess::Stream::standardOutput);
      std::string_view rest = more;
      for (std::size_t end = rest.find('\n'); !answer && end != std::string_view::npos; end = rest.find('\n')) {
        if (pending_.empty()) {
          look(rest.substr(0, end));
        } else {
          pending_.append(rest.substr(0, end));
          look(std::exchange(pending_, std::string()));
        }
        rest.remove_prefix(end + 1);
      }
      if (!answer) pending_.append(rest);
      if (!answer && unanswered + pending_.size() > MCPChecker::maximumUnansweredBytes) {
        answer = Answer{Outcome::tooMuch, std::nullopt};
      }
    };
    for (;;) {
      keepErrorTail();
      // Bytes dropped at the pipe's limit are more than the check keeps, and
      // may have held the answer.
      if (child_.outputCut(ChildProcess::Stream::standardOutput)) return {Outcome::tooMuch, std::nullopt};
      bool ended = child_.status().has_value();
      Clock::time_point now = Clock::now();
      if (!ended && now >= deadline) return {Outcome::timedOut, std::nullopt};
      // An ended server gets a moment for what its pipe still holds, not the
      // whole wait: a helper it left may hold the pipe open.
      Clock::time_point turnEnd = ended ? after(errorDrainSeconds) : std::min(deadline, now + turn);
      if (auto line = child_.readLine(ChildProcess::Stream::standardOutput, turnEnd)) {
        look(pending_.empty() ? *line : std::exchange(pending_, std::string()) + *line);
        if (!answer) lookAtTheRest();
        if (answer) return std::move(*answer);
        continue;
      }
      if (ended) {
        if (!pending_.empty()) look(std::exchange(pending_, std::string()));
        if (answer) return std::move(*answer);
        keepErrorTail();
        return {Outcome::ended, std::nullopt};
      }
      // Its output is closed while it still runs: wait out the turn.
      if (Clock::now() < turnEnd) (void)child_.waitForEnd(turnEnd);
    }
  }

  // The last non-empty line it wrote to standard error, as raw bytes;
  // nothing when it wrote none.
  std::optional<std::string> lastErrorLine() {
    // What an ended server wrote last may still be in the pipe; a helper it
    // left holding the pipe open gets a moment, not the whole wait.
    if (child_.status()) (void)child_.waitForEndOfStream(ChildProcess::Stream::standardError, after(errorDrainSeconds));
    keepErrorTail();
    std::vector<std::string_view> lines = nonEmptyLines(errorTail_);
    if (lines.empty()) return std::nullopt;
    return std::string(lines.back());
  }

  // Closes its input, gives it a moment to end by itself, then ends its
  // whole group; letting go of the child ends whatever else it left.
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
  std::string pending_;  // the start of a line whose end hasn't come yet
  std::string errorTail_;
};

// How many tools a response to "tools/list" lists.
std::optional<int64_t> toolCount(const Node& response) {
  const Node* result = response.value.lookup("result");
  const Node* list = result != nullptr && result->value.isObject() ? result->value.lookup("tools") : nullptr;
  if (list != nullptr && list->value.isArray()) return static_cast<int64_t>(list->value.arrayElements()->size());
  return std::nullopt;
}

bool isFolder(const std::string& path) {
  auto info = statAt(AT_FDCWD, path);
  return info && S_ISDIR(info->st_mode);
}

// What every local server starts with: PATH of the machine's absolute
// folders (a relative one would name a folder of the project it runs in) and
// the few variables that say who and where the user is. Nothing else of the
// app's environment reaches it: tokens the app was started with stay home.
Environment fixedEnvironment(const SystemFacts& facts) {
  Environment environment;
  std::string path;
  for (const std::string& folder : facts.pathDirectories()) {
    if (!folder.starts_with('/')) continue;
    if (!path.empty()) path += ':';
    path += folder;
  }
  environment["PATH"] = path;
  const Environment app = ProcessRunner::currentEnvironment();
  for (std::string_view name : MCPChecker::passedVariables) {
    if (auto found = app.find(std::string(name)); found != app.end()) environment.insert(*found);
  }
  return environment;
}

}  // namespace

MCPChecker::MCPChecker(const SystemFacts& facts, double timeout) : facts_(&facts), timeout_(timeout) {}

std::string MCPChecker::initializeMessage(int id) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"initialize","params":{"protocolVersion":")" +
         std::string(protocolVersion) + R"(","capabilities":{},"clientInfo":{"name":"Lanternwick","version":"1.0"}}})";
}

std::string MCPChecker::initializedNotification() {
  return R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
}

std::string MCPChecker::toolsListRequest() { return R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})"; }

std::optional<Node> MCPChecker::responseTo(std::string_view line, int id) {
  // Most lines a server logs aren't JSON at all: a line that can't hold an
  // object is passed over without parsing.
  std::string_view trimmed = trimmedWhiteSpace(line);
  if (!trimmed.starts_with('{')) return std::nullopt;
  // Nor is one without an "id" key: unless written with an escape, the key
  // is those four bytes.
  if (trimmed.find("\"id\"") == std::string_view::npos && trimmed.find('\\') == std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<Node> node = parsedJSON(trimmed);
  if (!node || !node->value.isObject()) return std::nullopt;
  const Value& message = node->value;
  if (message.lookup("method") != nullptr) return std::nullopt;
  if (message.lookup("result") == nullptr && message.lookup("error") == nullptr) return std::nullopt;
  const Node* answered = message.lookup("id");
  if (answered == nullptr || answered->value.numberValue() != static_cast<double>(id)) return std::nullopt;
  return node;
}

MCPChecker::Reply MCPChecker::initializeReply(const Node& response) {
  Reply reply;
  const Node* result = response.value.lookup("result");
  if (result == nullptr) {
    reply.kind = Reply::Kind::refusal;
    const Node* error = response.value.lookup("error");
    const Node* message = error != nullptr && error->value.isObject() ? error->value.lookup("message") : nullptr;
    if (message != nullptr && message->value.isString()) reply.message = std::string(*message->value.stringValue());
    return reply;
  }
  if (!result->value.isObject()) return reply;
  reply.kind = Reply::Kind::handshake;
  if (const Node* info = result->value.lookup("serverInfo"); info != nullptr && info->value.isObject()) {
    if (const Node* name = info->value.lookup("name"); name != nullptr && name->value.isString()) {
      reply.handshake.name = std::string(*name->value.stringValue());
    }
    if (const Node* version = info->value.lookup("version"); version != nullptr && version->value.isString()) {
      reply.handshake.version = std::string(*version->value.stringValue());
    }
  }
  return reply;
}

std::optional<MCPChecker::Reply> MCPChecker::firstInitializeReply(std::string_view text) {
  for (std::string_view line : nonEmptyLines(text)) {
    if (line.starts_with("data:")) line.remove_prefix(5);
    if (std::optional<Node> response = responseTo(trimmedSpaces(line), 1)) return initializeReply(*response);
  }
  return std::nullopt;
}

MCPCheckResult MCPChecker::check(const MCPDefinition& definition, const std::optional<std::string>& project) const {
  if (definition.url) {
    return definition.type == "sse" ? checkSSE(definition, project.has_value())
                                    : checkHTTP(definition, project.has_value());
  }
  return checkStdio(definition, project);
}

MCPCheckResult MCPChecker::checkStdio(const MCPDefinition& definition,
                                      const std::optional<std::string>& project) const {
  if (!definition.command || definition.command->empty()) return MCPCheckResult::unchecked("It has no command to run.");

  // Each env entry sees the app's environment only (a project's sees none),
  // never its neighbours; the command and the arguments see the entries too.
  const bool fromProject = project.has_value();
  const Environment base = fromProject ? Environment{} : facts_->environmentWithPath();
  MCPDefinition::Launch launch = MCPDefinition::launch(definition, base);
  if (fromProject && !launch.unresolved.empty()) return projectVariablesResult(launch.unresolved);
  for (const auto& [name, value] : definition.env) {
    if (!launch.env.contains(name)) {
      return MCPCheckResult::unchecked(needsVariablesSentence(MCPDefinition::variableNames(value)));
    }
  }
  Environment& entries = launch.env;
  Environment expansion = base;
  for (const auto& [name, value] : entries) expansion[name] = value;
  std::optional<std::string>& command = launch.command;
  if (!command) return MCPCheckResult::unchecked("Its command uses a variable Lanternwick can't see.");
  std::vector<std::string> arguments;
  for (std::optional<std::string>& argument : launch.arguments) {
    if (!argument) return MCPCheckResult::unchecked("Its arguments use a variable Lanternwick can't see.");
    arguments.push_back(std::move(*argument));
  }

  const std::vector<std::string> secrets = maskedValues(entries, expandedTexts(definition), expansion);
  const std::string shownCommand = shownText(*command, secrets);
  std::string program;
  if (command->find('/') != std::string::npos) {
    program = command->starts_with("~/") ? homeFolder() + command->substr(1) : *command;
    if (!SystemFacts::isExecutableFile(program)) {
      return MCPCheckResult::failure("`" + shownCommand + "` doesn't exist or can't run.");
    }
  } else {
    std::optional<std::string> found = facts_->commandPath(*command);
    if (!found) return MCPCheckResult::failure("`" + shownCommand + "` isn't on your PATH.");
    program = std::move(*found);
  }

  Environment environment = fixedEnvironment(*facts_);
  for (auto& [name, value] : entries) environment[name] = std::move(value);

  ChildProcess::Options options;
  options.executable = program;
  options.arguments = std::move(arguments);
  if (project && isFolder(*project)) options.workingFolder = *project;
  options.environment = std::move(environment);
  options.writableInput = true;
  options.outputLimit = maximumUnansweredBytes;
  options.endsDescendants = true;
  auto started = ChildProcess::start(options);
  if (!started) return MCPCheckResult::failure("Couldn't start it: " + shownText(started.error().message, secrets));
  ChildProcess& child = *started;
  Conversation conversation(child);

  conversation.send(initializeMessage(1), after(timeout_));
  Conversation::Answer answer = conversation.waitForResponse(1, timeout_);
  if (answer.outcome != Conversation::Outcome::answered) {
    MCPCheckResult result;
    if (answer.outcome == Conversation::Outcome::tooMuch) {
      result = MCPCheckResult::failure(std::string(tooMuchSentence));
    } else if (std::optional<std::string> errorLine = conversation.lastErrorLine(); child.status()) {
      result = MCPCheckResult::failure(errorLine ? "It exited: " + shownText(*errorLine, secrets)
                                                 : "It exited before answering.");
    } else {
      result = MCPCheckResult::failure("It started but didn't answer within " +
                                       std::to_string(static_cast<int64_t>(timeout_)) + " seconds.");
    }
    conversation.stop();
    return result;
  }
  Reply reply = initializeReply(*answer.response);
  if (reply.kind != Reply::Kind::handshake) {
    conversation.stop();
    if (reply.kind == Reply::Kind::refusal) return refusedResult(reply.message, secrets);
    return MCPCheckResult::failure("It answered, but not with an MCP handshake.");
  }

  conversation.send(initializedNotification(), after(toolsListTimeout));
  conversation.send(toolsListRequest(), after(toolsListTimeout));
  std::optional<int64_t> tools;
  Conversation::Answer listed = conversation.waitForResponse(2, toolsListTimeout);
  if (listed.response) tools = toolCount(*listed.response);
  conversation.stop();
  return MCPCheckResult::passed(std::move(reply.handshake.name), std::move(reply.handshake.version), tools);
}

MCPCheckResult MCPChecker::checkHTTP(const MCPDefinition& definition, bool fromProject) const {
  if (fromProject) {
    if (std::vector<std::string> names = remoteVariablesFromApp(definition); !names.empty()) {
      return projectVariablesResult(names);
    }
  }
  const Environment base = fromProject ? Environment{} : facts_->environmentWithPath();
  std::optional<std::string> url = MCPDefinition::expand(*definition.url, base);
  if (!url) return MCPCheckResult::unchecked("Its address uses a variable Lanternwick can't see.");
  std::optional<std::string> origin = httpOrigin(*url);
  if (!origin) return MCPCheckResult::unchecked(std::string(notHTTPSentence));
  auto resolved = MCPDefinition::resolvedHeaders(definition, base);
  if (!resolved)
    return MCPCheckResult::unchecked(needsVariablesSentence(MCPDefinition::referencedVariables(definition)));

  HTTPRequest request = requestFor(*url, *origin);
  request.method = "POST";
  setHeader(request.headers, "Content-Type", "application/json");
  setHeader(request.headers, "Accept", "application/json, text/event-stream");
  setHeader(request.headers, "MCP-Protocol-Version", std::string(protocolVersion));
  for (const auto& [name, value] : *resolved) setHeader(request.headers, name, value);
  request.body = initializeMessage(1);
  const std::vector<std::string> secrets = maskedValues(*resolved, expandedTexts(definition), base);

  auto response = fetchHTTP(request);
  if (!response) return unreachable(response.error(), secrets);

  // A server that opened a session for the check is told it is over, as the
  // transport asks of a client that is done; its answer changes nothing.
  if (std::optional<std::string> session = response->header("Mcp-Session-Id")) {
    HTTPRequest end = requestFor(response->url.empty() ? *url : response->url, *origin, sessionEndTimeout);
    end.method = "DELETE";
    setHeader(end.headers, "MCP-Protocol-Version", std::string(protocolVersion));
    for (const auto& [name, value] : *resolved) setHeader(end.headers, name, value);
    setHeader(end.headers, "Mcp-Session-Id", *session);
    (void)fetchHTTP(end);
  }

  if (response->status == 401 || response->status == 403) return MCPCheckResult::signIn();
  if (response->status < 200 || response->status > 299) return statusResult(response->status);
  std::optional<Reply> reply = firstInitializeReply(repairedUTF8(response->body));
  if (!reply) return MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt);
  if (reply->kind == Reply::Kind::refusal) return refusedResult(reply->message, secrets);
  if (reply->kind == Reply::Kind::other) return MCPCheckResult::failure("It answered, but not with an MCP handshake.");
  return MCPCheckResult::passed(std::move(reply->handshake.name), std::move(reply->handshake.version), std::nullopt);
}

MCPCheckResult MCPChecker::checkSSE(const MCPDefinition& definition, bool fromProject) const {
  constexpr std::string_view variableSentence = "It uses a variable Lanternwick can't see.";
  if (fromProject) {
    if (std::vector<std::string> names = remoteVariablesFromApp(definition); !names.empty()) {
      return projectVariablesResult(names);
    }
  }
  const Environment base = fromProject ? Environment{} : facts_->environmentWithPath();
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
  const std::vector<std::string> secrets = maskedValues(*resolved, expandedTexts(definition), base);

  auto response = fetchHTTP(request);
  if (!response) return unreachable(response.error(), secrets);
  if (response->status == 401 || response->status == 403) return MCPCheckResult::signIn();
  if (response->status < 200 || response->status > 299) return statusResult(response->status);
  return MCPCheckResult::passed(std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace lanternwick
