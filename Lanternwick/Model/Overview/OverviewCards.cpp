/*
 * Fills the three summary cards from values the caller passes in. Each card function sets the
 * fixed texts, picks a tone, takes its sentence from a matching detail helper and adds rows until
 * `summaryCardRows` is reached. The server and disk cards sort their rows here, while the config
 * card keeps the order of the group leads it is given. Until a scan or report exists, the figure
 * is an ellipsis and the sentence says that work is under way.
 */
#include "Lanternwick/Model/Overview/OverviewCards.hpp"

#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"
#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/CountText.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace lanternwick {
namespace {

const std::string ellipsis = "\u2026";

// A process ID can be reused after its process ends, so the start time in whole seconds is added
// to tell the two apart: process 4120 started at second 1700000000 gives "4120@1700000000".
std::string serverRowID(const DevServer& server) {
  const auto start = std::chrono::duration_cast<std::chrono::seconds>(server.process.startTime.time_since_epoch());
  return std::to_string(server.process.pid) + "@" + std::to_string(start.count());
}

// The scan test comes first, so an empty list isn't reported as "nothing running" before anyone
// has looked.
std::string serversDetail(std::size_t servers, int leftBehind, bool hasScannedPorts) {
  if (!hasScannedPorts) return "Looking for dev servers" + ellipsis;
  if (servers == 0) return "Nothing running right now.";
  if (leftBehind < 1) return "All of them belong to a running agent or terminal.";
  if (leftBehind == 1) return "1 was left behind after its session ended.";
  return std::to_string(leftBehind) + " were left behind after their sessions ended.";
}

// Zero has to be tested before the equality: with nothing to reclaim both sizes are 0, and the
// card would otherwise say that all of it is safe to remove. With 5 GB reclaimable and 2 GB safe,
// the last line applies and names the 2 GB.
std::string diskDetail(bool hasReport, std::int64_t reclaimable, std::int64_t safe) {
  if (!hasReport) return "Measuring agent leftovers" + ellipsis;
  if (reclaimable == 0) return "Nothing to clean up.";
  if (safe == reclaimable) return "All of it is safe to remove.";
  if (safe == 0) return "Worth a look before removing.";
  return formatBytes(safe) + " is safe to remove now. The rest is worth a look.";
}

std::string configDetail(const std::optional<DoctorReport>& report) {
  if (!report) return "Checking your agent configs" + ellipsis;
  if (report->findings.empty()) return "Everything parses and points where it should.";
  std::vector<std::string> parts;
  if (const auto n = report->count(Severity::error)) parts.push_back(counted(n, "error", "errors"));
  if (const auto n = report->count(Severity::warning)) parts.push_back(counted(n, "warning", "warnings"));
  if (const auto n = report->count(Severity::info)) parts.push_back(counted(n, "note", "notes"));
  // `front()` needs at least one part. That holds because the findings aren't empty here and each
  // has one of the three severities counted above; a new severity would need its own line there.
  std::string joined = parts.front();
  // Only the last part is joined with "and": two parts read "1 error, and 2 warnings", three read
  // "1 error, 2 warnings, and 3 notes".
  for (std::size_t index = 1; index < parts.size(); ++index)
    joined += (index + 1 == parts.size() ? ", and " : ", ") + parts[index];
  return joined + " across " + counted(checkedFileCount(*report), "file", "files") + ".";
}

}  // namespace

// False for two servers of the same kind in either direction, so they count as equal and a stable
// sort leaves them in their order.
bool serverPrecedes(const DevServer& a, const DevServer& b) { return a.isLeftBehind() && !b.isLeftBehind(); }

// Must stay a strict comparison: with `>=`, two equal sizes would each precede the other, which
// the sort doesn't allow.
bool diskItemPrecedes(const DiskItem& a, const DiskItem& b) { return a.bytes > b.bytes; }

std::vector<DevServer> overviewServers(std::vector<DevServer> devServers) {
  std::stable_sort(devServers.begin(), devServers.end(), serverPrecedes);
  return devServers;
}

std::vector<DiskItem> overviewDiskItems(const std::optional<DiskReport>& report) {
  std::vector<DiskItem> items;
  if (!report) return items;
  // Items with a blocked reason are dropped before sorting, so they can't take up one of the
  // card's rows.
  for (const DiskItem& item : report->items)
    if (!item.blockedReason) items.push_back(item);
  std::stable_sort(items.begin(), items.end(), diskItemPrecedes);
  return items;
}

// `leftBehindCount` is taken as given and sets the tone and the sentence, while each row's mark
// comes from its own server; the caller has to pass a count that matches the list.
SummaryCardLook serversCard(const std::vector<DevServer>& devServers, int leftBehindCount, bool hasScannedPorts) {
  SummaryCardLook look;
  look.title = "Dev servers";
  look.systemImage = "point.3.connected.trianglepath.dotted";
  look.tone = leftBehindCount < 1 ? CardTone::green : CardTone::accent;
  look.value = hasScannedPorts ? std::to_string(devServers.size()) : ellipsis;
  look.detail = serversDetail(devServers.size(), leftBehindCount, hasScannedPorts);
  look.link = "Open Ports";
  look.section = Section::ports;
  // The whole list is sorted before it is cut, so a server left behind that was scanned fifth
  // still gets the first row.
  for (const DevServer& server : overviewServers(devServers)) {
    if (look.rows.size() == summaryCardRows) break;
    SummaryRowLook row;
    row.id = serverRowID(server);
    row.title = displaySafeText(server.project ? server.project->name : server.command);
    // Shows only the first port, as in ":3000"; a server without ports gets an empty value.
    row.value = server.ports.empty() ? std::string() : ":" + std::to_string(server.ports.front());
    row.mark = server.isLeftBehind() ? SummaryRowLook::Mark::leftBehindDot : SummaryRowLook::Mark::liveDot;
    row.section = Section::ports;
    look.rows.push_back(std::move(row));
  }
  return look;
}

SummaryCardLook diskCard(const std::optional<DiskReport>& report, std::int64_t reclaimableBytes,
                         std::int64_t safeToRemoveBytes) {
  SummaryCardLook look;
  look.title = "Disk to reclaim";
  look.systemImage = "internaldrive";
  look.tone = CardTone::blue;
  if (report) {
    // Splits the size into a figure and its unit, which the card holds in separate fields; without
    // a report the unit stays empty.
    std::tie(look.value, look.unit) = sizeParts(reclaimableBytes);
  } else {
    look.value = ellipsis;
  }
  look.detail = diskDetail(report.has_value(), reclaimableBytes, safeToRemoveBytes);
  look.link = "Review in Disk";
  look.section = Section::disk;
  look.showsMeter = report && reclaimableBytes > 0;
  for (const DiskItem& item : overviewDiskItems(report)) {
    if (look.rows.size() == summaryCardRows) break;
    SummaryRowLook row;
    row.id = item.id;
    row.title = displaySafeText(item.title);
    row.value = formatBytes(item.bytes);
    row.mark = SummaryRowLook::Mark::category;
    row.category = item.category;
    row.section = Section::disk;
    look.rows.push_back(std::move(row));
  }
  return look;
}

SummaryCardLook configCard(const std::optional<DoctorReport>& report, const std::vector<Finding>& groupLeads) {
  SummaryCardLook look;
  look.title = "Config issues";
  look.systemImage = "checklist";
  const bool hasFindings = report && !report->findings.empty();
  // Red needs at least one error; warnings or notes alone give accent, and no findings or no
  // report gives green.
  if (report && report->count(Severity::error) > 0) {
    look.tone = CardTone::red;
  } else {
    look.tone = hasFindings ? CardTone::accent : CardTone::green;
  }
  // Counts findings, whereas the rows below stand for groups: 7 findings under 2 rules show "7"
  // above two rows.
  look.value = report ? std::to_string(report->findings.size()) : ellipsis;
  look.detail = configDetail(report);
  look.link = hasFindings ? "See all issues" : "Open Config";
  look.section = Section::config;
  // Without a report the group leads are ignored, so no rows appear beside the ellipsis.
  if (!report) return look;
  for (const Finding& lead : groupLeads) {
    if (look.rows.size() == summaryCardRows) break;
    SummaryRowLook row;
    row.id = lead.ruleID;
    row.title = lead.title;
    switch (lead.severity) {
      case Severity::error:
        row.value = "error";
        row.mark = SummaryRowLook::Mark::error;
        break;
      case Severity::warning:
        row.value = "warning";
        row.mark = SummaryRowLook::Mark::warning;
        break;
      case Severity::info:
        row.value = "note";
        row.mark = SummaryRowLook::Mark::note;
        break;
    }
    row.focus = lead.ruleID;
    row.section = Section::config;
    look.rows.push_back(std::move(row));
  }
  return look;
}

}  // namespace lanternwick
