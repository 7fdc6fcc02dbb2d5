#pragma once

// A live test of one MCP server definition: does the server start (or
// answer) and speak the Model Context Protocol?
//
// A local server is started as a child process of its own (its command run
// directly, no shell, only "${…}" references expanded) and asked for the
// JSON-RPC handshake over its standard input and output: "initialize",
// "notifications/initialized", "tools/list". A remote server gets
// "initialize" over HTTP POST, or, for type "sse", its event stream is
// opened and only the head of the answer is read. The network is reached only
// for a remote server, only when the user asks for a check.
//
// A check blocks its thread and never fails: every problem is a result. Many
// checks may run at once on different threads sharing one `SystemFacts`.

#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

struct MCPCheckResult {
  enum class Kind {
    ok,           // it answered the handshake
    failed,       // the check ran and the server did not pass
    cannotCheck,  // the check can't be made as configured
    needsSignIn,  // the remote server answered 401 or 403
  };

  Kind kind = Kind::ok;
  // `ok` only: what the server said of itself, and how many tools it lists.
  std::optional<std::string> server;
  std::optional<std::string> version;
  std::optional<int64_t> tools;
  // `failed` and `cannotCheck`: one sentence.
  std::string message;

  bool operator==(const MCPCheckResult&) const = default;

  static MCPCheckResult passed(std::optional<std::string> server, std::optional<std::string> version,
                               std::optional<int64_t> tools);
  static MCPCheckResult failure(std::string message);
  static MCPCheckResult unchecked(std::string message);
  static MCPCheckResult signIn();
};

class MCPChecker {
 public:
  // The server's name and version from its answer to "initialize".
  struct Handshake {
    std::optional<std::string> name;
    std::optional<std::string> version;

    bool operator==(const Handshake&) const = default;
  };

  // `facts` gives the folders commands are found in and the child's PATH; it
  // must outlive the checker.
  explicit MCPChecker(const SystemFacts& facts, double timeout = defaultTimeout);

  const SystemFacts& facts() const { return *facts_; }
  // Seconds a local server has to answer "initialize".
  double timeout() const { return timeout_; }

  // Checks the definition; `project` is the folder of the file it was found
  // in (absent for a global file), and a local server runs there when it exists.
  MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>& project) const;

  // The three messages sent, each one line of compact JSON.
  static std::string initializeMessage(int id);
  static std::string initializedNotification();
  static std::string toolsListRequest();

  // The first non-empty line of `output` that holds "id":N or "id": N (no
  // JSON reading, so the test for 1 also takes an id of 10).
  static std::optional<std::string> responseLine(std::string_view output, int id);

  // The server's name and version from the first line holding a JSON object
  // with a "result" object ("data:" lines of an event stream included), or
  // nothing when no line does.
  static std::optional<Handshake> parseHandshake(std::string_view text);

  static constexpr double defaultTimeout = 20;
  // Fixed limits: the tools list after the handshake, the whole HTTP
  // exchange, and how long a server has to end once its input is closed.
  static constexpr double toolsListTimeout = 5;
  static constexpr double httpTimeout = 15;
  static constexpr double stopWaitSeconds = 1.5;
  // Redirects followed within one origin; a secret header never leaves it.
  static constexpr int maximumRedirects = 5;
  static constexpr std::string_view protocolVersion = "2025-06-18";

 private:
  MCPCheckResult checkStdio(const MCPDefinition& definition, const std::optional<std::string>& project) const;
  MCPCheckResult checkHTTP(const MCPDefinition& definition) const;
  MCPCheckResult checkSSE(const MCPDefinition& definition) const;

  const SystemFacts* facts_;
  double timeout_;
};

}  // namespace lanternwick
