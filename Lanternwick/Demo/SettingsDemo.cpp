// The settings screen's fixture keys: the folder suggestions the model
// found (through the fake's answer) and the last rule-pack check's status.
// The settings record itself is the "settings" key.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/Config/FolderSuggestions.hpp"

namespace lanternwick {

void readAllSuggestions(const DecodingNode& value, DemoSetup& setup) {
  std::vector<FolderSuggestion> suggestions;
  decodeInto(value, suggestions);
  setup.steps.push_back([suggestions = std::move(suggestions)](ModelHarness& harness) {
    harness.services().settings.suggestions = suggestions;
    AppModel& model = harness.model();
    if (model.config().pack())
      model.config().setAllSuggestions(harness.services().suggestFolders(*model.config().pack(), model.home()));
  });
}

void readRulePackStatus(const DecodingNode& value, DemoSetup& setup) {
  std::string status;
  decodeInto(value, status);
  setup.steps.push_back(
      [status = std::move(status)](ModelHarness& harness) { harness.model().config().setRulePackStatus(status); });
}

}  // namespace lanternwick
