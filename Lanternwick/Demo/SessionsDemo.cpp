// The sessions' fixture keys: the live scan's sessions and helpers, the
// transcript summaries a usage load gives, a load still running with its
// progress line, and the date the pack's prices were checked.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

namespace lanternwick {

void readPricesChecked(const DecodingNode& value, DemoSetup& setup) {
  std::string checked;
  decodeInto(value, checked);
  if (setup.options.pack) setup.options.pack->defaults.pricesChecked = std::move(checked);
}

void readLiveSessions(const DecodingNode& value, DemoSetup& setup) {
  std::vector<LiveSession> sessions;
  decodeInto(value, sessions);
  setup.steps.push_back([sessions = std::move(sessions)](ModelHarness& harness) {
    harness.services().settings.liveSessions = [sessions] {
      return sessions;
    };
    harness.model().refreshLiveSessions();
  });
}

void readTranscriptSummaries(const DecodingNode& value, DemoSetup& setup) {
  std::vector<TranscriptSummary> summaries;
  decodeInto(value, summaries);
  setup.steps.push_back([summaries = std::move(summaries)](ModelHarness& harness) {
    harness.services().settings.usage = [summaries] {
      return summaries;
    };
    harness.model().sessions().loadUsage();
  });
}

// With "hold": ["usage"], the load waits at its gate and the model shows this
// line as the sessions read so far.
void readUsageProgress(const DecodingNode& value, DemoSetup& setup) {
  std::string progress;
  decodeInto(value, progress);
  setup.steps.push_back([progress = std::move(progress)](ModelHarness& harness) {
    if (!harness.model().sessions().isLoadingUsage()) harness.model().sessions().loadUsage();
    harness.model().sessions().setUsageProgress(progress);
  });
}

}  // namespace lanternwick
