// The fixture keys the status panel reads beside the servers and the check's
// report: the disk report, the live sessions and the free space.

#include "Lanternwick/Demo/DemoFields.hpp"

#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"

namespace lanternwick {

void readDiskReport(const DecodingNode& value, DemoSetup& setup) {
  DiskReport report;
  decodeInto(value, report);
  setup.steps.push_back([report = std::move(report)](ModelHarness& harness) {
    harness.services().settings.diskScan = [report] { return report; };
    harness.model().scanDisk();
  });
}

void readLiveSessions(const DecodingNode& value, DemoSetup& setup) {
  std::vector<LiveSession> sessions;
  decodeInto(value, sessions);
  setup.steps.push_back([sessions = std::move(sessions)](ModelHarness& harness) {
    harness.services().settings.liveSessions = [sessions] { return sessions; };
    harness.model().refreshLiveSessions();
  });
}

void readFreeSpace(const DecodingNode& value, DemoSetup& setup) {
  std::int64_t free = 0;
  decodeInto(value, free);
  setup.steps.push_back([free](ModelHarness& harness) {
    harness.services().settings.freeBytes = free;
    harness.model().checkLowSpace();
  });
}

}  // namespace lanternwick
