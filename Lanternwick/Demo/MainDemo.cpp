// The main window's fixture keys: the build's Info keys (the version the
// sidebar shows) and a failure the alert shows.

#include "Lanternwick/Demo/DemoFields.hpp"

namespace lanternwick {

void readBuildKeys(const DecodingNode& value, DemoSetup& setup) {
  TextMap<std::string> keys;
  decodeInto(value, keys);
  for (auto& [key, text] : keys) setup.options.buildKeys[key] = text;
}

void readLastError(const DecodingNode& value, DemoSetup& setup) {
  std::string failure;
  decodeInto(value, failure);
  setup.steps.push_back([failure](ModelHarness& harness) { harness.model().setLastError(failure); });
}

}  // namespace lanternwick
