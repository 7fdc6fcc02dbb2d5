// The overview's own fixture key: why the rule pack couldn't be used (the
// model then never gets a report). The rest of the overview reads the
// servers', disk's and configuration's keys.

#include "Lanternwick/Demo/DemoFields.hpp"

namespace lanternwick {

void readPackError(const DecodingNode& value, DemoSetup& setup) {
  std::string problem;
  decodeInto(value, problem);
  setup.steps.push_back(
      [problem = std::move(problem)](ModelHarness& harness) { harness.model().config().setPackError(problem); });
}

}  // namespace lanternwick
