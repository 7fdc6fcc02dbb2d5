/*
 * Turns a fixture into a filled model in two passes. The first decodes the keys present into one
 * setup, where readers set starting options or queue steps; the second builds the harness from
 * those options and runs the steps on it. A bad file or rule pack comes back as a sentence before
 * any harness exists.
 */
#include "Lanternwick/Demo/DemoState.hpp"

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/System/RulePackStore.hpp"
#include "RuleEngine/Document/JSONParser.hpp"

#include <fstream>
#include <set>
#include <sstream>

namespace lanternwick {

std::expected<std::unique_ptr<DemoState>, std::string> DemoState::load(const std::string& path, Date now) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("The demo state " + path + " can't be read.");
  std::ostringstream text;
  text << file.rdbuf();
  auto root = JSONParser{}.parse(text.str());
  if (!root) return std::unexpected("The demo state " + path + " isn't JSON: " + root.error().description() + ".");
  const auto members = root->value.objectMembers();
  if (!members) return std::unexpected("The demo state " + path + " isn't a JSON object.");

  // The decoding loop looks up only the table's keys, so without this check a misspelled key would
  // be silently ignored.
  std::set<std::string, std::less<>> known;
  for (const DemoField& field : demoFields()) known.emplace(field.key);
  for (const Member& member : *members)
    if (!known.contains(member.key()))
      return std::unexpected("The demo state " + path + " has an unknown key \"" + std::string(member.key()) + "\".");

  DemoSetup setup;
  setup.options.start = now;
  auto pack = RulePackStore::loadBundled(resourceFolder());
  if (!pack) return std::unexpected("The built-in rule pack can't be loaded: " + errorMessage(pack.error()) + ".");
  setup.options.pack = std::move(*pack);
  // Readers return nothing: a decoding failure shows up here, checked after each one.
  std::optional<DecodingError> error;
  const DecodingNode top(*root, nullptr, error);
  // Follows the table, not the file: diskSelection written above diskReport still runs after the
  // scan.
  for (const DemoField& field : demoFields()) {
    const Node* value = root->value.lookup(field.key);
    if (!value) continue;
    const CodingPathLink link{nullptr, field.key, -1};
    field.read(top.child(*value, link), setup);
    if (error) return std::unexpected("The demo state " + path + " can't be read: " + error->message + ".");
  }

  auto state = std::unique_ptr<DemoState>(new DemoState);
  state->harness_ = std::make_unique<ModelHarness>(std::move(setup.options));
  for (const auto& step : setup.steps) {
    step(*state->harness_);
    // A step may read what the one before it loaded, so background work, except held jobs, ends
    // first.
    state->harness_->deliverUntil([&] { return state->harness_->poolsIdle(); });
    state->harness_->deliver();
  }
  return state;
}

}  // namespace lanternwick
