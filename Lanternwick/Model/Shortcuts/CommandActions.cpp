/*
 * Carries out the requests another program sends to the running app and words the replies. Opening
 * a screen and reading the status finish at once, while stopping servers is a chain of futures:
 * refresh, choose, stop one by one, then answer. The continuations run with the model as their
 * context, so they are dropped if it is destroyed first.
 */
#include "Lanternwick/Model/Shortcuts/CommandActions.hpp"

#include "Lanternwick/Model/Answers.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"

#include <memory>
#include <vector>

namespace lanternwick {

namespace {

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Each stop starts only when the one before has finished, by calling itself with the next index.
// Two servers run as index 0, then 1, and index 2 ends the chain. The shared pointer keeps the
// list alive between the steps.
QFuture<void> stopInTurn(AppModel& model, std::shared_ptr<std::vector<DevServer>> servers, std::size_t index) {
  if (index == servers->size()) return Tasks::finished();
  return Tasks::apply(model.servers().stopServer((*servers)[index]), &model,
                      [&model, servers, index] { return stopInTurn(model, servers, index + 1); });
}

}  // namespace

std::optional<Section> screenFromText(std::string_view text) {
  auto section = sectionFromText(text);
  if (section == Section::settings) return std::nullopt;
  return section;
}

void openScreen(AppModel& model, std::string_view screen) {
  if (auto section = screenFromText(screen.empty() ? "overview" : screen)) model.setSelection(*section);
}

// HOOK: the status line is `AppModel::statusSummary`'s; until the model has
// it, the same three pieces are made here.
std::string statusText(const AppModel& model) { return model.statusSummary(); }

QFuture<std::string> stopLeftBehindServers(AppModel& model) {
  return answerAfter<std::string>(model.servers().refreshServers(), &model, [&model] {
    // Holds copies of the chosen servers, so the model's own list may change while the stops run.
    auto servers = std::make_shared<std::vector<DevServer>>();
    for (const auto& server : model.servers().devServers())
      if (server.isLeftBehind() && server.status != DevServer::Status::protected_) servers->push_back(server);
    if (servers->empty()) return readyAnswer(std::string("No servers were left behind."));
    // Taken before the stops begin, so it is the number chosen, whatever each stop's outcome.
    const auto count = static_cast<std::int64_t>(servers->size());
    return answerAfter<std::string>(stopInTurn(model, servers, 0), &model, [count] {
      return readyAnswer("Stopped " + countText(count, "server", "servers") + ".");
    });
  });
}

CommandReply commandReply(const std::optional<std::string>& answer) {
  if (!answer) return {std::string(notRunningSentence), 1};
  return {*answer, 0};
}

}  // namespace lanternwick
