/*
 * Turns one disk item, the ticked ids and the report's largest size into finished texts, flags and
 * numbers for a row. The blocked reason decides most of it: status, lock line, opacity and whether
 * the row takes clicks. Texts for show pass through displaySafeText, while the reveal path starts
 * from the raw subtitle. The bar's fraction leaves unclamped and sizeBarFillWidth bounds it.
 */
#include "Lanternwick/Model/Disk/DiskItemRowPresenter.hpp"

#include "LanternwickKit/Disk/ByteCount.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/RelativeDate.hpp"

#include <algorithm>

namespace lanternwick {
namespace {

const char* statusText(DiskItemRowLook::Status status) {
  switch (status) {
    case DiskItemRowLook::Status::locked: return "Locked";
    case DiskItemRowLook::Status::safe: return "Safe";
    case DiskItemRowLook::Status::review: return "Review";
    case DiskItemRowLook::Status::risky: return "Needs confirming";
  }
  // Reached only by a value outside the enum; with no default case a compiler can warn about a
  // status that lacks a text.
  return "";
}

DiskItemRowLook::Status statusOf(const DiskItem& item) {
  if (item.blockedReason) return DiskItemRowLook::Status::locked;
  switch (item.safety) {
    case DiskItem::Safety::safe: return DiskItemRowLook::Status::safe;
    case DiskItem::Safety::review: return DiskItemRowLook::Status::review;
    case DiskItem::Safety::risky: return DiskItemRowLook::Status::risky;
  }
  return DiskItemRowLook::Status::safe;
}

}  // namespace

std::optional<std::string> revealPathOfSubtitle(std::string_view subtitle, std::string_view home) {
  std::string path(subtitle);
  // With home "/home/ana", "~/.cache/pip" becomes "/home/ana/.cache/pip"; "npm cache" has no
  // leading slash and gives none.
  if (path.starts_with('~')) path = std::string(home) + path.substr(1);
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

double sizeBarFillWidth(double fraction, double barWidth) {
  // A NaN fails the comparison and counts as 0. A fraction of 0.005 in a 200-pixel bar gives 1,
  // which the next line raises to 4.
  const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  return std::max(4.0, barWidth * clamped);
}

DiskItemRowLook presentDiskItemRow(const DiskItem& item, const std::set<std::string>& selection, std::int64_t largest,
                                   std::string_view home, Date now, std::string_view localeID) {
  DiskItemRowLook look;
  look.title = displaySafeText(item.title);
  look.subtitle = displaySafeText(item.subtitle);
  look.toolID = item.toolID;
  look.status = statusOf(item);
  look.statusText = statusText(look.status);
  for (const std::string& note : item.notes) look.notes.push_back(displaySafeText(note));
  if (item.blockedReason) look.lockLine = displaySafeText(*item.blockedReason);

  look.selected = selection.contains(item.id);
  look.locked = item.blockedReason.has_value();
  look.checkboxEnabled = !look.locked;
  look.clickable = !look.locked;
  look.opacity = look.locked ? 0.7 : 1.0;
  look.hoverTints = !look.selected && !look.locked;

  // Both sides are cast before dividing, so 50 of 200 gives 0.25 instead of an integer 0.
  look.fraction = static_cast<double>(item.bytes) / static_cast<double>(std::max<std::int64_t>(largest, 1));
  look.barDimmed = !look.selected;
  look.sizeText = formatBytes(item.bytes);
  if (item.lastUsed) look.usedText = "Used " + relativeDateText(*item.lastUsed, now, localeID);

  std::string notes;
  // Joins the notes already cleaned above, so this must run after look.notes is filled.
  for (const std::string& note : look.notes) notes += (notes.empty() ? "" : " ") + note;
  look.accessibleLabel =
      look.title + ", " + look.statusText + ", " + look.sizeText + ". " + notes + " " + look.lockLine.value_or("");
  look.accessibleValue = look.selected ? "Selected" : "Not selected";
  look.revealPath = revealPathOfSubtitle(item.subtitle, home);
  return look;
}

}  // namespace lanternwick
