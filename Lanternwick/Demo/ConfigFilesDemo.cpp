// The fixture key of the config files list: the files the check found, with
// the tools that read each and what kind of file it is. It replaces the
// files of the report read before it (whose files are bare paths), so the
// Files kind has something to group.

#include "Lanternwick/Demo/DemoFields.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

namespace lanternwick {
namespace {

// A path starting with "~/" is taken as inside the demo's home folder, so
// the list shows it shortened as it would on the user's machine.
struct DemoConfigFile {
  std::string path;
  std::vector<std::string> tools;
  PathKind kind = PathKind::settings;
  std::optional<FileFormat> format;
};

constexpr auto jsonFields(std::type_identity<DemoConfigFile>) {
  return std::tuple{
      requiredKey("path", &DemoConfigFile::path),
      requiredKey("tools", &DemoConfigFile::tools),
      requiredKey("kind", &DemoConfigFile::kind),
      optionalKey("format", &DemoConfigFile::format),
  };
}

}  // namespace

void readConfigFiles(const DecodingNode& value, DemoSetup& setup) {
  std::vector<DemoConfigFile> read;
  decodeInto(value, read);
  setup.steps.push_back([read = std::move(read)](ModelHarness& harness) {
    DoctorReport report = harness.model().config().report().value_or(DoctorReport{});
    report.files.clear();
    for (const DemoConfigFile& entry : read) {
      DiscoveredFile file;
      file.path = entry.path.starts_with("~/") ? harness.home() + entry.path.substr(1) : entry.path;
      file.tools = entry.tools;
      file.kind = entry.kind;
      file.format = entry.format.value_or(detectFileFormat(file.path));
      report.files.push_back(std::move(file));
    }
    report.finishedAt = harness.clock().now();
    harness.services().settings.check = [report](const auto&) {
      return report;
    };
    harness.model().runCheck();
    harness.settle();
  });
}

}  // namespace lanternwick
