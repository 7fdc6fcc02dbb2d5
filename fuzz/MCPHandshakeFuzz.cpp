// Feeds arbitrary bytes, as a server's output or an HTTP answer's body, to the
// MCP check's reading of the handshake. Beyond not crashing, it checks what
// the check relies on: the response line is a non-empty line of the output
// that names the id asked for, a handshake is read only from a JSON object
// with a "result" object, and a server's answer after any lines of its own
// is still found.

#include "LanternwickKit/Config/MCPChecker.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace lanternwick;

namespace {

void checkResponseLine(std::string_view output, int id) {
  std::optional<std::string> line = MCPChecker::responseLine(output, id);
  if (!line) return;
  check(!line->empty());
  check(line->find('\n') == std::string::npos);
  check(line->find("\"id\":" + std::to_string(id)) != std::string::npos ||
        line->find("\"id\": " + std::to_string(id)) != std::string::npos);
  check(output.find(*line) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int id : {1, 2, 10, 0, -1}) checkResponseLine(text, id);

  if (auto handshake = MCPChecker::parseHandshake(text)) {
    check(text.find("result") != std::string_view::npos);
    if (handshake->name) check(text.find("serverInfo") != std::string_view::npos);
  }
  // The same output as a server writes it: its handshake answer after lines of its own.
  const std::string answer = std::string(text) + "\n" +
                             R"({"jsonrpc":"2.0","id":1,"result":{"serverInfo":{"name":"fuzz","version":"1.0"}}})" +
                             "\n";
  check(MCPChecker::responseLine(answer, 1).has_value());
  check(MCPChecker::parseHandshake(answer).has_value());
  return 0;
}
