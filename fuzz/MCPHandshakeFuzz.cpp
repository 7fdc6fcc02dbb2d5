// Feeds arbitrary bytes, as a server's output or an HTTP answer's body, to the
// MCP check's reading of the handshake. Beyond not crashing, it checks what
// the check relies on: a response is read only from a line that names an id
// and holds a result or an error, only a refusal carries a message, and a
// server's answer after any lines of its own is still found.

#include "LanternwickKit/Config/MCPChecker.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

void checkResponse(std::string_view output, int id) {
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (std::optional<Node> response = MCPChecker::responseTo(line, id)) {
      check(line.find("\"id\"") != std::string_view::npos);
      check(line.find("result") != std::string_view::npos || line.find("error") != std::string_view::npos);
      MCPChecker::Reply reply = MCPChecker::initializeReply(*response);
      if (reply.kind != MCPChecker::Reply::Kind::refusal) check(reply.message.empty());
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int id : {1, 2, 10, 0, -1}) checkResponse(text, id);

  if (auto reply = MCPChecker::firstInitializeReply(text)) {
    check(text.find("\"id\"") != std::string_view::npos);
    if (reply->kind == MCPChecker::Reply::Kind::handshake) check(text.find("result") != std::string_view::npos);
  }
  // The same output as a server writes it: its handshake answer after lines of its own.
  const std::string answer = std::string(text) + "\n" +
                             R"({"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"fuzz","version":"1.0"}}})" +
                             "\n";
  check(MCPChecker::firstInitializeReply(answer).has_value());
  return 0;
}
