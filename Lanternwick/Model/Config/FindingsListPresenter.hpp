#pragma once

// What the findings list shows around its cards: the four summary figures,
// the severity pills, which groups the filter lets through and when each
// card comes in; worked out from the report and the filter alone.

#include "LanternwickKit/Config/Doctor.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct SummaryReadoutLook {
  enum class Tone { neutral, red, accent };
  // The colour of the small symbol beside the label.
  enum class SymbolInk { ink3, red, accent, blue };
  std::string label;
  std::string value;
  std::string caption;
  Tone tone = Tone::neutral;
  std::string symbol;
  SymbolInk symbolInk = SymbolInk::ink3;

  bool operator==(const SummaryReadoutLook&) const = default;
};

struct SeverityPillLook {
  std::optional<Severity> severity;  // none: "All"
  std::string title;
  std::size_t count = 0;  // findings, not groups
  bool on = false;

  bool operator==(const SeverityPillLook&) const = default;
};

// The files a check read, as every screen counts them: each path once, the
// folders discovery also lists (a skills folder) left out, so the count
// agrees with the files the history watches.
std::size_t checkedFileCount(const DoctorReport& report);

// "Files checked", "Errors", "Warnings", "Notes": always the whole report.
std::vector<SummaryReadoutLook> summaryReadouts(const DoctorReport& report);

// "All", then a pill per severity that has findings, most serious first.
std::vector<SeverityPillLook> severityPills(const DoctorReport& report, std::optional<Severity> filter);

// The indices of the groups the filter shows, in order, given each group's
// first severity.
std::vector<std::size_t> shownGroups(const std::vector<Severity>& groupSeverities, std::optional<Severity> filter);

// When the card at `index` of the shown ones comes in: 0.05 s apart, the
// seventh and later all at 0.35 s.
double cardAppearDelay(std::size_t index);

}  // namespace lanternwick
