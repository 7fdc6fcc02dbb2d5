// The configuration's fixture keys: the check's report (what the fake check
// finds), which of its findings the model may fix, the fixes just applied and
// the recent tool updates.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace lanternwick {
namespace {

// What a fixture says of a report: the files the check found (by path), the
// projects it searched, its findings and the tools found installed. The rest
// of a report is left empty.
struct DemoReport {
  std::vector<std::string> files;
  std::vector<std::string> projects;
  std::vector<Finding> findings;
  std::vector<std::string> installedTools;
  std::string packVersion;
};

constexpr auto jsonFields(std::type_identity<DemoReport>) {
  return std::tuple{
      keyOrEmpty("files", &DemoReport::files),
      keyOrEmpty("projects", &DemoReport::projects),
      requiredKey("findings", &DemoReport::findings),
      keyOrEmpty("installedTools", &DemoReport::installedTools),
      keyOrEmpty("packVersion", &DemoReport::packVersion),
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
    report.installedTools = read.installedTools;
    report.packVersion = read.packVersion;
    sortFindings(report.findings);
    report.finishedAt = harness.clock().now();
    harness.services().settings.check = [report](const auto&) {
      return report;
    };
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
  setup.steps.push_back(
      [updates = std::move(updates)](ModelHarness& harness) { harness.model().config().setToolUpdates(updates); });
}

}  // namespace lanternwick

namespace lanternwick {
namespace {

// A saved version as a fixture gives it: the stored record's date, path and
// reason (a path beginning "~/" lies in the kit's home), and its text.
struct DemoVersion {
  std::string id;
  std::string path;
  std::chrono::system_clock::time_point date;
  std::string reason;
  std::string text;
};

constexpr auto jsonFields(std::type_identity<DemoVersion>) {
  return std::tuple{
      requiredKey("id", &DemoVersion::id),
      requiredKey("path", &DemoVersion::path),
      codedKey<HistoryDateCoding>("date", &DemoVersion::date),
      requiredKey("reason", &DemoVersion::reason),
      requiredKey("text", &DemoVersion::text),
  };
}

}  // namespace

void readHistoryVersions(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DemoVersion> read;
  decodeInto(value, read);
  // The history keeps the dates it saved at, and the kit's clock stands in
  // June 2025: the saved copies and their index are laid out before the
  // model opens the history, which then lists them after its first check.
  auto before = setup.options.prepareHome;
  setup.options.prepareHome = [before, read](const std::string& home) {
    if (before) before(home);
    const std::string folder = home + "/../state/ConfigHistory";
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<ConfigHistory::Version> index;
    std::map<std::string, const DemoVersion*> newest;  // each file in the home holds its newest text
    for (const DemoVersion& version : read) {
      const std::string path = version.path.starts_with("~/") ? home + version.path.substr(1) : version.path;
      index.push_back({version.id,
                       path,
                       version.date,
                       ConfigHistory::contentHash(version.text),
                       version.reason,
                       {},
                       ConfigHistory::lineCount(version.text)});
      QFile copy(QString::fromStdString(folder + "/" + version.id + ".txt"));
      if (copy.open(QIODevice::WriteOnly)) copy.write(version.text.data(), static_cast<qint64>(version.text.size()));
      if (!version.path.starts_with("~/")) continue;
      const DemoVersion*& kept = newest[path];
      if (!kept || kept->date <= version.date) kept = &version;
    }
    for (const auto& [path, version] : newest) {
      QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
      QFile file(QString::fromStdString(path));
      if (file.open(QIODevice::WriteOnly)) file.write(version->text.data(), static_cast<qint64>(version->text.size()));
    }
    QFile file(QString::fromStdString(folder + "/index.json"));
    if (file.open(QIODevice::WriteOnly))
      file.write(QByteArray::fromStdString(writeJSON(encodeJSON(index), JSONStyle::compact)));
  };
  setup.steps.push_back([](ModelHarness& harness) { harness.model().config().reloadHistory(); });
}

}  // namespace lanternwick
