/*
 * Finds the widget folder, writes the JSON there, and turns a failure of either step into one line
 * that is both logged and returned. A successful write returns nothing and logs nothing.
 */
#include "Lanternwick/Model/Status/AppGroupWidgetWriter.hpp"

#include "LanternwickKit/Platform/BuildSettings.hpp"
#include "LanternwickKit/Platform/Paths.hpp"
#include "LanternwickKit/Platform/SystemLog.hpp"
#include "LanternwickKit/System/WidgetSnapshot.hpp"

namespace lanternwick {

AppGroupWidgetWriter::AppGroupWidgetWriter(std::optional<std::string> appGroup, std::string dataHome, Log log)
    : appGroup_(std::move(appGroup)), dataHome_(std::move(dataHome)), log_(std::move(log)) {}

AppGroupWidgetWriter::AppGroupWidgetWriter(const BuildInfo& build)
    : AppGroupWidgetWriter(build.infoString(buildSettingKey::appGroup), dataHome(), logError) {}

std::optional<std::string> AppGroupWidgetWriter::write(const std::string& json) {
  std::string reason;
  if (auto folder = widgetFolder(appGroup_, dataHome_)) {
    auto written = writeWidgetFile(*folder, json);
    if (written) return std::nullopt;
    reason = written.error().message;
  } else {
    reason = "This build names no usable LWAppGroup folder.";
  }
  // Both failures meet here, so the line has the same opening with its own reason after it.
  const std::string line = std::string(failureSentence) + " " + reason;
  // An empty std::function would throw when called, so a writer made without a log skips this.
  if (log_) log_("widget", line);
  return line;
}

}  // namespace lanternwick
