#pragma once

// The widget snapshot's way out on this machine: "widget.json" in the folder
// the build's "LWAppGroup" names under the XDG data home, where the widget
// program watches for it. A failed write is written to the system log (the
// user is never shown it) and returned.

#include "Lanternwick/Model/Seams.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lanternwick {

class AppGroupWidgetWriter final : public WidgetWriter {
 public:
  using Log = std::function<void(std::string_view category, std::string_view message)>;

  static constexpr std::string_view failureSentence = "Couldn't write the widget status to the App Group folder.";

  // `appGroup` as the build names it (none: not set); `log` is the system
  // log in the app, a recorder in tests.
  AppGroupWidgetWriter(std::optional<std::string> appGroup, std::string dataHome, Log log);
  // The build's group, the user's data home and the system log.
  explicit AppGroupWidgetWriter(const BuildInfo& build);

  std::optional<std::string> write(const std::string& json) override;

 private:
  std::optional<std::string> appGroup_;
  std::string dataHome_;
  Log log_;
};

}  // namespace lanternwick
