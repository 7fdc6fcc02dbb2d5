#pragma once

// Carries out a plan of `MCPSyncPlan`: first a copy of every file it touches
// goes into the configuration history (none can be saved: nothing runs), then
// the steps run in order until the first failure. Commands are found in the
// PATH folders of the machine facts and run with a 30-second limit.
//
// The argument lists may carry a server's secrets: they are never logged, and
// output a failing command echoes back is masked before it is shown.
//
// A run blocks its thread; callers run it in a background task.

#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/MCPSyncPlan.hpp"
#include "LanternwickKit/System/SystemFacts.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace lanternwick {

class MCPSyncRunner {
 public:
  // Both must outlive the runner.
  MCPSyncRunner(const SystemFacts& facts, ConfigHistory& history) : facts_(&facts), history_(&history) {}

  // Nothing on success, or the sentence of the first failure; the steps done
  // before it stay done.
  [[nodiscard]] std::expected<void, MCPSyncError> run(const MCPSyncPlan& plan, const std::string& reason) const;

  // Cursor's mcp.json with the server `name` set to `entry`: only that
  // entry's text changes (or is added, or "mcpServers" is made), every other
  // byte stays as it was. An empty text gives a new file. The error's message
  // follows the file's name: "isn't valid JSON, so Lanternwick left it alone."
  [[nodiscard]] static std::expected<std::string, MCPSyncError> cursorFileWithServer(std::string_view text,
                                                                                     const std::string& name,
                                                                                     const JSONValue::Object& entry);

  static constexpr double commandTimeLimit = 30;
  // How much of a failing command's output is shown.
  static constexpr std::size_t shownOutputCharacters = 300;

 private:
  [[nodiscard]] std::expected<void, MCPSyncError> runCommand(const MCPSyncPlan::Run& step,
                                                             const ProcessRunner::Environment& environment) const;
  [[nodiscard]] static std::expected<void, MCPSyncError> setJSON(const MCPSyncPlan::SetJSON& step,
                                                                 const std::optional<std::string>& project);

  const SystemFacts* facts_;
  ConfigHistory* history_;
};

}  // namespace lanternwick
