/*
 * Turns the widget's status record into JSON text and back, and puts that text in the folder
 * shared with the widget. `json` and `parse` both go through the record's field list, with
 * `WidgetDateCoding` handling the time, so the two directions stay in step. Writing is separate:
 * `widgetFolder` names the folder, and `writeWidgetFile` takes text already made.
 */
#include "LanternwickKit/System/WidgetSnapshot.hpp"

#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/Text/Date.hpp"

namespace lanternwick {

void WidgetDateCoding::decode(const DecodingNode& node, std::chrono::system_clock::time_point& out) {
  std::string text;
  decodeInto(node, text);
  // The failure is already recorded on the node. `out` is assigned only once a date was read, so
  // it keeps its value on failure.
  if (node.failed()) return;
  auto date = parseISODate(text, {.fraction = false, .offset = false});
  if (!date) {
    node.fail("expected a date such as 2026-03-01T09:30:00Z");
    return;
  }
  out = *date;
}

Value WidgetDateCoding::encode(std::chrono::system_clock::time_point date) { return Value::string(isoDateText(date)); }

bool WidgetSnapshot::sameStatus(const WidgetSnapshot& other) const {
  // Giving a copy the same time lets the record's own `==` do the rest, so a field added later is
  // compared too.
  WidgetSnapshot retimed = other;
  retimed.updated = updated;
  return retimed == *this;
}

std::string WidgetSnapshot::json() const { return writeJSON(encodeJSON(*this), JSONStyle::compact); }

std::expected<WidgetSnapshot, std::string> WidgetSnapshot::parse(std::string_view text) {
  auto root = JSONParser{}.parse(text);
  if (!root) return std::unexpected("The widget status isn't JSON: " + root.error().description() + ".");
  auto snapshot = decodeJSON<WidgetSnapshot>(*root);
  if (!snapshot) return std::unexpected("The widget status can't be read: " + snapshot.error().message + ".");
  return std::move(*snapshot);
}

std::optional<std::string> widgetFolder(const std::optional<std::string>& appGroup, const std::string& dataHome) {
  // "." would name the data folder itself and ".." the one above it.
  if (!appGroup || appGroup->empty() || *appGroup == "." || *appGroup == "..") return std::nullopt;
  if (appGroup->find('/') != std::string::npos || appGroup->find('\0') != std::string::npos) return std::nullopt;
  if (dataHome.empty()) return std::nullopt;
  return (dataHome.ends_with('/') ? dataHome : dataHome + "/") + *appGroup;
}

std::expected<void, FileError> writeWidgetFile(const std::string& folder, std::string_view json) {
  if (auto made = createFolders(folder); !made) return std::unexpected(made.error());
  return writeStateFileAtomically(folder + "/" + std::string(WidgetSnapshot::fileName), json);
}

}  // namespace lanternwick
