// The status panel's own fixture key (it reads the servers, the report, the
// disk report and the live sessions of the other areas): the free space.

#include "Lanternwick/Demo/DemoFields.hpp"

#include <cstdint>

namespace lanternwick {

void readFreeSpace(const DecodingNode& value, DemoSetup& setup) {
  std::int64_t free = 0;
  decodeInto(value, free);
  setup.steps.push_back([free](ModelHarness& harness) {
    harness.services().settings.freeBytes = free;
    harness.model().checkLowSpace();
  });
}

}  // namespace lanternwick
