#pragma once

// What the overview's three summary cards show (servers, disk to reclaim and
// config issues), and the two orders that pick their rows: servers left
// behind first, larger disk items first. Pure functions of the model's
// values, so the cards only draw them.

#include "Lanternwick/Model/Section.hpp"
#include "LanternwickKit/Config/Doctor.hpp"
#include "LanternwickKit/Disk/DiskItem.hpp"
#include "LanternwickKit/System/DevServer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

// The colour a card's tile, glow and (for accent and red) figure take; the
// screen maps it to a design tone.
enum class CardTone { green, accent, blue, red };

struct SummaryRowLook {
  // What stands in the row's mark slot.
  enum class Mark { liveDot, leftBehindDot, category, error, warning, note };

  std::string id;  // the server's pid and start time, the item's id or the rule's id
  std::string title;
  std::string value;
  Mark mark = Mark::liveDot;
  DiskCategory category = DiskCategory::worktrees;  // for the category mark
  // A click focuses this finding group (config rows) before selecting the section.
  std::optional<std::string> focus;
  Section section = Section::overview;

  bool operator==(const SummaryRowLook&) const = default;
};

struct SummaryCardLook {
  std::string title;
  std::string systemImage;
  CardTone tone = CardTone::green;
  std::string value;
  std::string unit;  // empty for none
  std::string detail;
  std::string link;
  Section section = Section::overview;  // where the link leads
  bool showsMeter = false;              // the disk report's category meter under the detail
  std::vector<SummaryRowLook> rows;     // at most three

  bool operator==(const SummaryCardLook&) const = default;
};

inline constexpr std::size_t summaryCardRows = 3;

// Strict goes-before tests for a stable sort.
bool serverPrecedes(const DevServer& a, const DevServer& b);
bool diskItemPrecedes(const DiskItem& a, const DiskItem& b);

// The dev servers with those left behind first, each part in scan order.
std::vector<DevServer> overviewServers(std::vector<DevServer> devServers);
// The report's items that can be cleaned, larger first, equal sizes in
// report order; none without a report.
std::vector<DiskItem> overviewDiskItems(const std::optional<DiskReport>& report);

SummaryCardLook serversCard(const std::vector<DevServer>& devServers, int leftBehindCount, bool hasScannedPorts);
SummaryCardLook diskCard(const std::optional<DiskReport>& report, std::int64_t reclaimableBytes,
                         std::int64_t safeToRemoveBytes);
// `groupLeads` is the first finding of each group the findings list shows
// (one group per rule, errors first), in that order.
SummaryCardLook configCard(const std::optional<DoctorReport>& report, const std::vector<Finding>& groupLeads);

}  // namespace lanternwick
