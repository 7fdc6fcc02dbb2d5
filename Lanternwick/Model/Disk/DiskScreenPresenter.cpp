/*
 * Derives the Disk screen's header, content choice and selection bar from the report, the scan and
 * cleanup flags and the ticked items. The header and content depend on whether a report exists,
 * the bar on the selection alone, and the two busy flags decide what can be pressed.
 */
#include "Lanternwick/Model/Disk/DiskScreenPresenter.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "LanternwickKit/Disk/CleanupSummary.hpp"

#include <QString>

namespace lanternwick {

DiskScreenLook presentDiskScreen(const std::optional<DiskReport>& report, bool scanning, const std::string& progress,
                                 bool cleaning, const std::vector<DiskItem>& selected) {
  DiskScreenLook look;
  // During a rescan the old report stays as content and only the subtitle tells of the scan; a
  // first scan speaks through the loading message instead.
  if (report && scanning) {
    look.subtitle = "Scanning\u2026";
  } else if (report) {
    // Always a point, whatever the locale's decimal separator.
    look.subtitle = "Scanned in " + QString::number(report->duration, 'f', 1).toStdString() + "s";
  }
  if (!report) {
    look.content = DiskScreenLook::Content::loading;
    look.loadingMessage = progress.empty() ? "Scanning\u2026" : progress + "\u2026";
  } else {
    look.content = report->items.empty() ? DiskScreenLook::Content::empty : DiskScreenLook::Content::report;
  }

  std::int64_t total = 0;
  for (const DiskItem& item : selected) total += item.bytes;
  if (selected.empty()) {
    look.barSummary = "Nothing selected";
    look.barCaption = "Tick what you'd like to clear.";
  } else {
    look.barSummary = std::to_string(selected.size()) + " selected \u00B7 " + formatBytes(total);
    look.barCaption = CleanupSummary::describe(selected) + ". You'll see everything first.";
    look.showsClear = true;
  }
  look.reviewEnabled = !selected.empty() && !cleaning;
  look.scanBusy = scanning || cleaning;
  return look;
}

double categoryCardDelay(DiskCategory category) { return (static_cast<int>(category) + 1) * 0.05; }

}  // namespace lanternwick
