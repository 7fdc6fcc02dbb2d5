#pragma once

// A live test of one MCP server definition: does the server start (or
// answer) and speak the Model Context Protocol?
//
// A local server is started as a child process of its own (its command run
// directly, no shell, only "${…}" references expanded, by
// `MCPDefinition::launch`, which the trust question shows too) and asked for the
// JSON-RPC handshake over its standard input and output: "initialize",
// "notifications/initialized", "tools/list". It starts with a small fixed
// environment (`passedVariables`, PATH of absolute folders) and its entry's
// own `env`, under a keeper that ends every process it leaves behind. A
// remote server gets "initialize" over HTTP POST, and the session it opens is
// ended with DELETE; for type "sse" its event stream is opened and only the
// head of the answer is read. The network is reached only for a remote
// server, only when the user asks for a check.
//
// A definition from a file inside a project is the project's word, not the
// user's: none of its "${…}" references is filled in from the app's
// environment, so a project can't have the user's tokens sent to its address
// or handed to its program.
//
// Texts a server wrote that a result shows are cut, stripped of control and
// bidirectional-formatting characters, and masked: secrets by their shape and
// the entry's own values wherever they appear.
//
// A check blocks its thread and never fails: every problem is a result. Many
// checks may run at once on different threads sharing one `SystemFacts`.

#include "LanternwickKit/Config/MCPDefinition.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"

#include <array>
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

  // Checks the definition. `project` is the folder of the project whose file
  // holds it (absent for a file of the user's own, ~/.claude.json included):
  // a local server runs there when it exists, and the definition's variables
  // are never taken from the app's environment.
  MCPCheckResult check(const MCPDefinition& definition, const std::optional<std::string>& project) const;

  // The three messages sent, each one line of compact JSON.
  static std::string initializeMessage(int id);
  static std::string initializedNotification();
  static std::string toolsListRequest();

  // The line as the JSON-RPC response to request `id`: an object with a
  // "result" or an "error" member, no "method", and an "id" that is the
  // number `id` exactly. Nothing for any other line: a notification, a log
  // line that mentions the id, the answer to another request.
  static std::optional<Node> responseTo(std::string_view line, int id);

  // What a response to "initialize" says.
  struct Reply {
    enum class Kind {
      handshake,  // a "result" object
      refusal,    // an "error"
      other,      // a "result" of another kind
    };
    Kind kind = Kind::other;
    Handshake handshake;  // `handshake` only
    std::string message;  // `refusal` only: the server's own message, as it wrote it; may be empty

    bool operator==(const Reply&) const = default;
  };
  static Reply initializeReply(const Node& response);

  // The reply in the first line of `text` that responds to request 1 ("data:"
  // lines of an event stream included); nothing when no line does.
  static std::optional<Reply> firstInitializeReply(std::string_view text);

  static constexpr double defaultTimeout = 20;
  // Fixed limits: the tools list after the handshake, the whole HTTP
  // exchange, and how long a server has to end once its input is closed.
  static constexpr double toolsListTimeout = 5;
  static constexpr double httpTimeout = 15;
  static constexpr double stopWaitSeconds = 1.5;
  // Redirects followed within one origin; a secret header never leaves it.
  static constexpr int maximumRedirects = 5;
  static constexpr std::string_view protocolVersion = "2025-06-18";
  // Output a local server may write without answering: a server that floods
  // its output fails here instead of filling the app's memory.
  static constexpr std::size_t maximumUnansweredBytes = 1024 * 1024;
  // How long the DELETE that ends a remote session may take.
  static constexpr double sessionEndTimeout = 5;
  // The app's variables a local server sees, besides PATH and its own `env`.
  static constexpr std::array<std::string_view, 6> passedVariables{"HOME", "USER", "LOGNAME", "SHELL", "TERM", "LANG"};
  // Texts from a server are cut to this many characters.
  static constexpr std::size_t shownCharacters = 200;

 private:
  MCPCheckResult checkStdio(const MCPDefinition& definition, const std::optional<std::string>& project) const;
  MCPCheckResult checkHTTP(const MCPDefinition& definition, bool fromProject) const;
  MCPCheckResult checkSSE(const MCPDefinition& definition, bool fromProject) const;

  const SystemFacts* facts_;
  double timeout_;
};

}  // namespace lanternwick
