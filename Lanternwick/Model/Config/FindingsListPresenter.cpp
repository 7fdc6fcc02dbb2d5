/*
 * Derives the figures and pills around the findings list from a report, and the filtering and
 * timing of its cards. The readouts ignore the severity filter, while the pills mark it and
 * shownGroups applies it. Readouts and pills count findings, but shownGroups works on groups, so a
 * pill's number can exceed the cards it shows.
 */
#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"

#include <algorithm>
#include <set>
#include <string_view>

namespace lanternwick {

std::size_t checkedFileCount(const DoctorReport& report) {
  // The set counts a path listed twice once. Its views point into the report's strings, which
  // outlive this function.
  std::set<std::string_view> paths;
  for (const auto& file : report.files)
    if (file.format != FileFormat::directory) paths.insert(file.path);
  return paths.size();
}

std::vector<SummaryReadoutLook> summaryReadouts(const DoctorReport& report) {
  using Tone = SummaryReadoutLook::Tone;
  using Ink = SummaryReadoutLook::SymbolInk;
  const std::size_t projects = report.projects.size();
  const std::size_t errors = report.count(Severity::error);
  const std::size_t warnings = report.count(Severity::warning);
  const std::size_t notes = report.count(Severity::info);
  return {
      {"Files checked", std::to_string(checkedFileCount(report)),
       projects == 1 ? "In 1 project" : "In " + std::to_string(projects) + " projects", Tone::neutral, "doc.text",
       Ink::ink3},
      {"Errors", std::to_string(errors), errors != 0 ? "Something won't run" : "Nothing broken",
       errors > 0 ? Tone::red : Tone::neutral, "xmark.octagon.fill", errors > 0 ? Ink::red : Ink::ink3},
      {"Warnings", std::to_string(warnings), warnings != 0 ? "Works, but not as meant" : "None",
       warnings > 0 ? Tone::accent : Tone::neutral, "exclamationmark.triangle.fill",
       warnings > 0 ? Ink::accent : Ink::ink3},
      {"Notes", std::to_string(notes), notes != 0 ? "Worth knowing" : "None", Tone::neutral, "info.circle.fill",
       notes > 0 ? Ink::blue : Ink::ink3},
  };
}

std::vector<SeverityPillLook> severityPills(const DoctorReport& report, std::optional<Severity> filter) {
  // "All" is there even with no findings, and is on exactly when no filter is set.
  std::vector<SeverityPillLook> pills{{std::nullopt, "All", report.findings.size(), !filter}};
  const std::pair<Severity, const char*> titles[] = {
      {Severity::error, "Errors"}, {Severity::warning, "Warnings"}, {Severity::info, "Notes"}};
  for (const auto& [severity, title] : titles) {
    const std::size_t count = report.count(severity);
    // A severity without findings gets no pill.
    if (count > 0) pills.push_back({severity, title, count, filter == severity});
  }
  return pills;
}

// Returns positions in the full list, not copies: severities error, warning, warning with a
// warning filter give 1 and 2. Without a filter every index comes back.
std::vector<std::size_t> shownGroups(const std::vector<Severity>& groupSeverities, std::optional<Severity> filter) {
  std::vector<std::size_t> shown;
  for (std::size_t index = 0; index < groupSeverities.size(); ++index)
    if (!filter || groupSeverities[index] == *filter) shown.push_back(index);
  return shown;
}

// The first card waits 0.05 s, not zero, as the index is raised by one. Index 2 gives 0.15 s; from
// index 6 on the cap of 7 holds the delay at 0.35 s, so a long list doesn't keep its last cards
// waiting.
double cardAppearDelay(std::size_t index) { return 0.05 * static_cast<double>(std::min<std::size_t>(index + 1, 7)); }

}  // namespace lanternwick
