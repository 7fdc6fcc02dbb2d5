#pragma once

// The inventory's MCP actions: checking that servers answer, a few at a time,
// and copying one tool's setup of a server to another tool.
//
// Checks wait on child processes and the network, so they run in the
// blocking pool; the queue stays on the GUI thread and keeps at most four
// there at once, each result stored as its check ends. A copy runs in the
// userInitiated pool; the history list is reloaded and the check awaited
// before it answers.

#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <QFuture>
#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class MCPActions final : public QObject {
 public:
  using Outcome = std::optional<std::string>;

  // What the root lends; each does nothing until given.
  struct Hooks {
    // Its check (over the settings' watched folders).
    std::function<QFuture<void>()> runCheck = [] {
      return Tasks::finished();
    };
  };

  MCPActions(ModelContext& context, ConfigArea& area, Hooks hooks, QObject* parent = nullptr);

  // Checks the listings not already being checked, in order; the future
  // finishes when the last of them has its result. A server of a project's
  // own file, local or remote, is started or contacted only when
  // `trustedProjects` allows it as it is now; any other gets a "Not checked"
  // result at once.
  QFuture<void> checkMCPServers(const std::vector<Inventory::MCPServer>& servers,
                                const std::vector<TrustedProject>& trustedProjects = {});

  // Copies the listing's server to the target tool; `existing` is the
  // target's own listing of it, when it has one.
  QFuture<Outcome> copyMCPServer(const Inventory::MCPServer& listing, const std::string& target,
                                 const std::optional<Inventory::MCPServer>& existing);

  // The tools a server can be copied to: in pack order, the supported ones
  // that have a listing or a found version in the last report.
  std::vector<std::string> mcpCopyTargets() const;
  // The copy targets a copy can't reach, each with the sentence why: those
  // whose copy runs the tool's own command while the last check, which
  // asked every tool for its version, found none (the command isn't there).
  std::map<std::string, std::string> unavailableMCPCopyTargets() const;

  static constexpr int checksAtOnce = 4;

 private:
  struct CheckRun;
  void startNextCheck(const std::shared_ptr<CheckRun>& run);

  ModelContext& context_;
  ConfigArea& area_;
  Hooks hooks_;
};

}  // namespace lanternwick
