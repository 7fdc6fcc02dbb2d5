// The configuration's fixture keys: the check's report (what the fake check
// finds), which of its findings the model may fix, the fixes just applied and
// the recent tool updates.

#include "Lanternwick/Demo/DemoFields.hpp"

#include "RuleEngine/Document/JSONRecord.hpp"

#include <set>

namespace lanternwick {
namespace {

// What a fixture says of a report: the files the check found (by path), the
// projects it searched and its findings. The rest of a report is left empty.
struct DemoReport {
  std::vector<std::string> files;
  std::vector<std::string> projects;
  std::vector<Finding> findings;
};

constexpr auto jsonFields(std::type_identity<DemoReport>) {
  return std::tuple{
      keyOrEmpty("files", &DemoReport::files),
      keyOrEmpty("projects", &DemoReport::projects),
      requiredKey("findings", &DemoReport::findings),
  };
}

// A fix as the banner shows it: the file and what was done.
struct DemoFix {
  std::string path;
  std::string summary;
};

constexpr auto jsonFields(std::type_identity<DemoFix>) {
  return std::tuple{
      requiredKey("path", &DemoFix::path),
      requiredKey("summary", &DemoFix::summary),
  };
}

}  // namespace

void readReport(const DecodingNode& value, DemoSetup& setup) {
  DemoReport read;
  decodeInto(value, read);
  setup.steps.push_back([read = std::move(read)](ModelHarness& harness) {
    DoctorReport report;
    for (const std::string& path : read.files) {
      DiscoveredFile file;
      file.path = path;
      report.files.push_back(std::move(file));
    }
    report.projects = read.projects;
    report.findings = read.findings;
    sortFindings(report.findings);
    report.finishedAt = harness.clock().now();
    harness.services().settings.check = [report](const auto&) { return report; };
    harness.model().runCheck();
    // The check's later steps (the fixable findings among them) run one
    // after another: all of them end before the next key's step.
    harness.settle();
  });
}

void readFixableFindings(const DecodingNode& value, DemoSetup& setup) {
  std::vector<std::string> ids;
  decodeInto(value, ids);
  setup.steps.push_back([ids = std::move(ids)](ModelHarness& harness) {
    harness.model().config().setFixableFindings(std::set<std::string>(ids.begin(), ids.end()));
  });
}

void readRecentFixes(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DemoFix> fixes;
  decodeInto(value, fixes);
  setup.steps.push_back([fixes = std::move(fixes)](ModelHarness& harness) {
    std::vector<ConfigFixer::Applied> applied;
    for (const DemoFix& fix : fixes) applied.push_back({fix.path, fix.summary, std::nullopt, false});
    harness.model().config().setRecentFixes(std::move(applied));
  });
}

void readToolUpdates(const DecodingNode& value, DemoSetup& setup) {
  std::vector<ToolUpdate> updates;
  decodeInto(value, updates);
  setup.steps.push_back([updates = std::move(updates)](ModelHarness& harness) {
    harness.model().config().setToolUpdates(updates);
  });
}

}  // namespace lanternwick
