// Checking eight local MCP servers that take different times to start: all at
// once, as the inventory screen does, side by side with one after another and
// with the slowest one alone. Target: all at once within the slowest alone
// plus 100 ms.

#include "LanternwickKit/Config/MCPChecker.hpp"
#include "LanternwickKit/Tests/Support/FakeMCPServer.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace lanternwick {
namespace {

// Seconds each server sleeps before it reads its first message.
const std::vector<std::string> startDelays = {"0.05", "0.1", "0.15", "0.2", "0.25", "0.3", "0.35", "0.4"};

struct Machine {
  TemporaryFolder folder;
  std::string server = folder / "fake-mcp";
  SystemFacts facts{folder.path()};

  Machine() {
    if (!writeFakeMCPServer(server)) std::abort();
    (void)facts.pathDirectories();  // the login shell runs once, outside the timings
  }

  MCPDefinition definition(const std::string& delay) const {
    MCPDefinition definition;
    definition.command = server;
    definition.args = {"ok", delay};
    return definition;
  }
};

Machine& machine() {
  static Machine shared;
  return shared;
}

void checkOrStop(benchmark::State& state, const MCPChecker& checker, const MCPDefinition& definition) {
  MCPCheckResult result = checker.check(definition, std::nullopt);
  if (result.kind != MCPCheckResult::Kind::ok) state.SkipWithError(result.message.c_str());
}

void BM_SlowestServerAlone(benchmark::State& state) {
  MCPChecker checker(machine().facts);
  for (auto _ : state) checkOrStop(state, checker, machine().definition(startDelays.back()));
}
BENCHMARK(BM_SlowestServerAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_EightServersOneAfterAnother(benchmark::State& state) {
  MCPChecker checker(machine().facts);
  for (auto _ : state) {
    for (const std::string& delay : startDelays) checkOrStop(state, checker, machine().definition(delay));
  }
}
BENCHMARK(BM_EightServersOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EightServersAtOnce(benchmark::State& state) {
  MCPChecker checker(machine().facts);
  for (auto _ : state) {
    std::vector<MCPCheckResult> results(startDelays.size());
    std::vector<std::thread> checks;
    for (std::size_t index = 0; index < startDelays.size(); ++index) {
      checks.emplace_back([&, index] { results[index] = checker.check(machine().definition(startDelays[index]), {}); });
    }
    for (std::thread& check : checks) check.join();
    for (const MCPCheckResult& result : results) {
      if (result.kind != MCPCheckResult::Kind::ok) state.SkipWithError(result.message.c_str());
    }
  }
}
BENCHMARK(BM_EightServersAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lanternwick
