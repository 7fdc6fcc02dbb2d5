/*
 * Turns the text output of a container tool into Container values and stops a container through
 * the same tool. scan() first rules out a docker client without an engine, then runs the list
 * command and hands its output to parse(), which splits lines into tab fields and leaves the ports
 * field to parsePorts(). stop() goes through refusals, then a check command, then the stop
 * command, each step needing the one before to pass. Every command runs through runCommand(), and
 * the spec and protected ports are set once in the constructor.
 */
#include "LanternwickKit/System/ContainerScanner.hpp"

#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/DateParser.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <limits>

namespace lanternwick {

namespace {

// Covers line feed, vertical tab, form feed, carriage return, next line (0x85) and the Unicode
// line and paragraph separators.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The text without white space other than line breaks at either end: a
// carriage return the tool printed stays part of the field.
std::string_view trimmedSpaces(std::string_view text) {
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
  std::size_t offset = 0;
  // One forward pass over whole UTF-8 characters: `begin` is set at the first kept character and
  // `end` moves past each later one, so inner spaces stay and trailing ones fall outside. "  a b "
  // gives begin 2 and end 5, so "a b".
  while (offset < text.size()) {
    const std::size_t at = offset;
    const char32_t c = decodeUTF8(text, offset);
    if (isWhiteSpace(c) && !isNewline(c)) continue;
    if (begin == std::string_view::npos) begin = at;
    end = offset;
  }
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin, end - begin);
}

// Splits at every separator; `keepEmpty` false drops empty pieces.
std::vector<std::string_view> split(std::string_view text, std::string_view separator, bool keepEmpty) {
  // The separator must not be empty: `start` would then never advance and the loop never end. With
  // `keepEmpty` there is at least one piece, even for empty text, so a caller may take back()
  // without a test.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(separator, start);
    const std::string_view piece = text.substr(start, found == std::string_view::npos ? found : found - start);
    if (keepEmpty || !piece.empty()) pieces.push_back(piece);
    if (found == std::string_view::npos) break;
    start = found + separator.size();
  }
  return pieces;
}

// An optional sign and decimal digits, nothing else, within 64 bits.
std::optional<int64_t> decimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one, so the limit on the magnitude
  // depends on the sign.
  const uint64_t limit =
      negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    // Tests before multiplying, so the magnitude never passes the limit. For a positive number at
    // 922337203685477580, a next digit 7 still fits and gives the largest int64_t, while 8 makes
    // the right side 922337203685477579 and is rejected.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The lowest value is returned by name, because its magnitude doesn't fit in an int64_t and so
  // can't be converted and then negated.
  if (negative) return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  return int64_t(magnitude);
}

// The tool may list one port for IPv4 and again for IPv6; the search keeps the first and preserves
// the order of appearance.
void addOnce(std::vector<int64_t>& list, int64_t port) {
  if (std::find(list.begin(), list.end(), port) == list.end()) list.push_back(port);
}

std::vector<std::string> withID(const std::vector<std::string>& command, const std::string& id) {
  std::vector<std::string> out;
  out.reserve(command.size());
  for (const std::string& element : command) {
    std::string replaced;
    std::size_t start = 0;
    // Replaces every "{id}" in the element. The search resumes after the four characters of the
    // placeholder in the source text, so the inserted id is never scanned itself.
    while (true) {
      const std::size_t found = element.find("{id}", start);
      replaced.append(element, start, found == std::string::npos ? std::string::npos : found - start);
      if (found == std::string::npos) break;
      replaced += id;
      start = found + 4;
    }
    out.push_back(std::move(replaced));
  }
  return out;
}

// An unset variable and an empty one look the same to the callers.
std::string variable(const ProcessRunner::Environment& environment, const std::string& name) {
  auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

}  // namespace

bool ContainerScanner::dockerEngineMayAnswer(const ProcessRunner::Environment& environment, const std::string& home,
                                             const std::vector<std::string>& systemSockets) {
  const std::string host = variable(environment, "DOCKER_HOST");
  if (!host.empty()) return host.starts_with("unix://") ? unixSocketAnswers(host.substr(7)) : true;
  const std::string context = variable(environment, "DOCKER_CONTEXT");
  if (!context.empty() && context != "default") return true;
  // A context chosen with `docker context use` may name any engine; reading
  // which one would mean following the client's own store, so it is asked.
  if (auto settings = readFile(home + "/.docker/config.json", 1 << 20); settings) {
    // A plain text search, not a JSON parse: the key's presence is enough, whatever its value, and
    // a needless start of the client is the only cost of a wrong yes.
    if (settings->find("\"currentContext\"") != std::string::npos) return true;
  }
  std::vector<std::string> sockets = systemSockets;
  // A relative or unset runtime folder adds no socket.
  if (const std::string runtime = variable(environment, "XDG_RUNTIME_DIR"); runtime.starts_with('/'))
    sockets.push_back(runtime + "/docker.sock");
  sockets.push_back(home + "/.docker/run/docker.sock");
  sockets.push_back(home + "/.docker/desktop/docker.sock");
  // A socket file alone isn't an engine: a rootless engine that stopped
  // leaves its socket behind, and the client would be started at every
  // refresh only to fail.
  return std::any_of(sockets.begin(), sockets.end(), [](const std::string& path) { return unixSocketAnswers(path); });
}

ContainerScanner::ContainerScanner(ContainerSpec spec, const SystemFacts& facts,
                                   const std::vector<int64_t>& protectedPorts)
    : spec_(std::move(spec)), facts_(facts), protectedPorts_(protectedPorts.begin(), protectedPorts.end()) {}

std::optional<ProcessRunner::Output> ContainerScanner::runCommand(const std::vector<std::string>& command,
                                                                  double timeLimit) const {
  // front() and begin() + 1 below need at least one element.
  if (command.empty()) return std::nullopt;
  std::optional<std::string> executable = facts_.commandPath(command.front());
  if (!executable) return std::nullopt;
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  auto output = ProcessRunner::run(*executable, arguments, std::nullopt, facts_.environmentWithPath(), timeLimit);
  if (!output) return std::nullopt;
  return std::move(*output);
}

std::optional<std::vector<Container>> ContainerScanner::scan() const {
  if (spec_.list.empty()) return std::nullopt;
  const std::string& program = spec_.list.front();
  // The engine test applies only when the list command's program is docker, bare or by path; any
  // other tool is run directly.
  if ((program == "docker" || program.ends_with("/docker")) &&
      !dockerEngineMayAnswer(ProcessRunner::currentEnvironment(), facts_.home())) {
    return std::nullopt;
  }
  std::optional<ProcessRunner::Output> output = runCommand(spec_.list, listTimeLimit);
  // A client without an engine, or without permission to reach it, fails
  // here: that is no list, not an empty one, and nothing to report.
  if (!output || output->status != 0 || output->timedOut) return std::nullopt;
  return parse(output->standardOutput, spec_.createdFormat, protectedPorts_);
}

std::optional<std::string> ContainerScanner::stop(const Container& container) const {
  // The order matters: the protected port and the shape of the id are both tested before the id is
  // put into any command.
  if (container.isProtected) return container.name + " serves a protected port, so Lanternwick leaves it running.";
  const std::string notRunning = container.name + " isn't running any more.";
  // The id goes into the tool's arguments: only an id the tool itself could
  // have printed may stand there, never an option or another container's name.
  if (!isContainerID(container.id)) return notRunning;

  // The check must succeed and print text that begins with the id's first 12 characters: for
  // "0123456789abcdef" that is "0123456789ab". An id shorter than that is compared whole. A check
  // that fails or times out is reported as no longer running, and the stop command isn't started.
  std::optional<ProcessRunner::Output> check = runCommand(withID(spec_.check, container.id), checkTimeLimit);
  if (!check || check->status != 0 || check->timedOut ||
      !trimmedWhiteSpace(check->standardOutput).starts_with(container.shortID())) {
    return notRunning;
  }
  std::optional<ProcessRunner::Output> stopped = runCommand(withID(spec_.stop, container.id), stopTimeLimit);
  if (stopped && stopped->status == 0 && !stopped->timedOut) return std::nullopt;
  return "Docker couldn't stop " + container.name + ".";
}

bool ContainerScanner::isContainerID(std::string_view id) {
  // The empty test is needed because all_of is true for an empty range.
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

ContainerScanner::Ports ContainerScanner::parsePorts(std::string_view text) {
  Ports ports;
  for (std::string_view entry : split(text, ",", false)) {
    entry = trimmedSpaces(entry);
    const std::vector<std::string_view> parts = split(entry, "->", true);
    const std::vector<std::string_view> inside = split(parts.back(), "/", false);
    if (!inside.empty()) {
      if (std::optional<int64_t> port = decimalInteger(inside.front())) addOnce(ports.container, *port);
    }
    if (parts.size() != 2) continue;
    // The port is after the last ":", whatever address (IPv4, [IPv6] or none) comes before it.
    const std::vector<std::string_view> published = split(parts.front(), ":", false);
    // Text made only of colons leaves no pieces, and back() needs one. "[::]:8080" leaves "[", "]"
    // and "8080", so the last piece is the port.
    if (published.empty()) continue;
    if (std::optional<int64_t> port = decimalInteger(published.back())) addOnce(ports.host, *port);
  }
  return ports;
}

std::vector<Container> ContainerScanner::parse(std::string_view text, const std::optional<std::string>& dateFormat,
                                               const std::set<int64_t>& protectedPorts) {
  // If the pattern gives no parser, containers are still listed, just without a start time.
  const std::optional<DateParser> dates = DateParser::make(dateFormat ? *dateFormat : defaultDateFormat);
  std::vector<Container> containers;
  for (std::string_view line : split(text, "\n", false)) {
    // Empty fields are kept because the fields are told apart by position: a container without an
    // image must still have its ports at index 3.
    std::vector<std::string_view> fields = split(line, "\t", true);
    for (std::string_view& field : fields) field = trimmedSpaces(field);
    // Id, name, image and ports must be there, though only the id must be non-empty; the later
    // fields are each optional.
    if (fields.size() < 4 || fields[0].empty()) continue;

    Container container;
    container.id = fields[0];
    container.name = fields[1];
    container.image = fields[2];
    Ports ports = parsePorts(fields[3]);
    container.hostPorts = std::move(ports.host);
    container.containerPorts = std::move(ports.container);
    if (fields.size() > 4 && dates) {
      // "2025-03-01 14:05:09 +0100 CET": the zone's name is left out, since
      // the offset already says it and names are ambiguous.
      const std::vector<std::string_view> pieces = split(fields[4], " ", false);
      std::string created;
      // Joins at most three pieces with single spaces, so "2025-03-01 14:05:09 +0100 CET" becomes
      // "2025-03-01 14:05:09 +0100". Fewer pieces are joined as they are and left to the parser.
      for (std::size_t index = 0; index < pieces.size() && index < 3; ++index) {
        if (index > 0) created += ' ';
        created += pieces[index];
      }
      container.startedAt = dates->parse(created);
    }
    if (fields.size() > 5 && !fields[5].empty()) container.projectFolder = std::string(fields[5]);
    if (fields.size() > 6 && !fields[6].empty()) container.composeProject = std::string(fields[6]);
    auto isProtectedPort = [&](int64_t port) {
      return protectedPorts.contains(port);
    };
    // Either side counts: with 5432 protected, a container published as 15432->5432 is protected
    // too, although 5432 isn't its host port.
    container.isProtected =
        std::any_of(container.hostPorts.begin(), container.hostPorts.end(), isProtectedPort) ||
        std::any_of(container.containerPorts.begin(), container.containerPorts.end(), isProtectedPort);
    containers.push_back(std::move(container));
  }
  return containers;
}

}  // namespace lanternwick
