/*
 * Turns a list of server listings into stored check results, and one listing into a copied setup
 * in another tool. Both read and write their state through the shared config area: checks take
 * results and the set of ids in progress from it, change a copy and set it back, while a copy ends
 * by reloading the history and running the lent check. The last report in that area also decides
 * which tools can receive a copy and which of them lack the command for it.
 */
#include "Lanternwick/Model/Inventory/MCPActions.hpp"

#include "Lanternwick/Model/Answers.hpp"
#include "Lanternwick/Model/Inventory/InventoryPresenter.hpp"
#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"
#include "LanternwickKit/Config/MCPSyncPlan.hpp"

#include <QPromise>

#include <set>

namespace lanternwick {

// The state of one request, kept alive by the callbacks of its running checks. `done` finishes
// once, when nothing waits and `running` is back at 0.
struct MCPActions::CheckRun {
  std::deque<Inventory::MCPServer> waiting;
  std::shared_ptr<MCPCheckService> checker;  // one set of machine facts for the whole request
  int running = 0;
  QPromise<void> done;
};

MCPActions::MCPActions(ModelContext& context, ConfigArea& area, Hooks hooks, QObject* parent)
    : QObject(parent), context_(context), area_(area), hooks_(std::move(hooks)) {}

QFuture<void> MCPActions::checkMCPServers(const std::vector<Inventory::MCPServer>& servers,
                                          const std::vector<TrustedProject>& trustedProjects) {
  auto run = std::make_shared<CheckRun>();
  std::set<std::string> checking = area_.checkingMCP();
  std::map<std::string, MCPCheckResult> notChecked;
  for (const auto& server : servers) {
    // Ids queued below join this set too, so a listing given twice is checked once.
    if (checking.contains(server.id())) continue;
    if (!isTrusted(server, trustedProjects)) {
      notChecked[server.id()] = MCPCheckResult::unchecked(std::string(untrustedProjectMessage));
      continue;
    }
    checking.insert(server.id());
    run->waiting.push_back(server);
  }
  // Stored before the early return, so a request with only untrusted servers still shows its
  // results.
  if (!notChecked.empty()) {
    auto results = area_.mcpResults();
    for (auto& [id, result] : notChecked) results[id] = std::move(result);
    area_.setMcpResults(std::move(results));
  }
  if (run->waiting.empty()) return Tasks::finished();
  // Set before the first check starts, because each check's end erases its own id from this set.
  area_.setCheckingMCP(std::move(checking));
  run->checker = context_.services.mcpChecker(context_.home);
  run->done.start();
  QFuture<void> finished = run->done.future();
  for (int started = 0; started < checksAtOnce && !run->waiting.empty(); ++started) startNextCheck(run);
  return finished;
}

// Needs a non-empty queue. Each end starts at most one successor: with six servers, four start,
// the first two ends start the fifth and sixth, and the last end brings `running` to 0.
void MCPActions::startNextCheck(const std::shared_ptr<CheckRun>& run) {
  Inventory::MCPServer server = std::move(run->waiting.front());
  run->waiting.pop_front();
  ++run->running;
  auto job = context_.tasks.run(Priority::blocking,
                                [checker = run->checker, definition = server.definition, project = server.project] {
                                  return checker->check(definition, project);
                                });
  Tasks::apply(job, this, [this, run, id = server.id()](MCPCheckResult result) {
    // Read afresh at each end, since other checks may have stored results while this one ran.
    auto results = area_.mcpResults();
    results[id] = std::move(result);
    area_.setMcpResults(std::move(results));
    auto checking = area_.checkingMCP();
    checking.erase(id);
    area_.setCheckingMCP(std::move(checking));
    --run->running;
    if (!run->waiting.empty()) {
      startNextCheck(run);
    } else if (run->running == 0) {
      run->done.finish();
    }
  });
}

QFuture<MCPActions::Outcome> MCPActions::copyMCPServer(const Inventory::MCPServer& listing, const std::string& target,
                                                       const std::optional<Inventory::MCPServer>& existing) {
  std::optional<MCPSyncPlan::Existing> targetEntry;
  if (existing) {
    targetEntry = MCPSyncPlan::Existing{existing->path, existing->project,
                                        existing->fromProjectFile ? existing->project : std::nullopt};
  }
  auto plan = MCPSyncPlan::make(listing.name, listing.definition, target, targetEntry, context_.home);
  // A setup that can't be planned answers with its message at once; no job runs and the history
  // stays as it is.
  if (!plan) return readyAnswer<Outcome>(plan.error().message);
  std::string label = "Before copying " + listing.name + " from " + area_.toolName(listing.tool);
  auto job = context_.tasks.run(
      Priority::userInitiated,
      [copier = context_.services.mcpCopier(context_.home), history = area_.sharedHistory(), plan = std::move(*plan),
       label = std::move(label)] { return copier->copy(plan, label, *history); });
  // A failed copy takes this path too; its message is held until the check has finished.
  return answerAfter<Outcome>(job, this, [this](Outcome failure) {
    area_.reloadHistory();
    return answerAfter<Outcome>(hooks_.runCheck(), this, [failure] { return readyAnswer(failure); });
  });
}

std::vector<std::string> MCPActions::mcpCopyTargets() const {
  if (!area_.pack()) return {};
  std::set<std::string> present;
  // Without a report nothing counts as present, so the list is empty.
  if (const auto& report = area_.report()) {
    for (const auto& server : report->inventory.mcpServers) present.insert(server.tool);
    for (const auto& [tool, version] : report->toolVersions) present.insert(tool);
  }
  std::vector<std::string> targets;
  for (const auto& tool : area_.pack()->tools)
    if (present.contains(tool.id) && MCPSyncPlan::supportedTools().contains(tool.id)) targets.push_back(tool.id);
  return targets;
}

std::map<std::string, std::string> MCPActions::unavailableMCPCopyTargets() const {
  std::map<std::string, std::string> unavailable;
  const auto& report = area_.report();
  // Versions never asked for tell nothing; a version found means they were.
  if (!report || (!report->versionsProbed && report->toolVersions.empty())) return unavailable;
  for (const auto& target : mcpCopyTargets()) {
    const std::optional<std::string> command = MCPSyncPlan::commandFor(target);
    // Only a target that is present through a listing alone can get here: one with a found version
    // is skipped. If its command is codex, the text reads "Needs the codex command, which isn't
    // installed."
    if (command && !report->toolVersions.contains(target))
      unavailable[target] = "Needs the " + *command + " command, which isn't installed.";
  }
  return unavailable;
}

}  // namespace lanternwick
