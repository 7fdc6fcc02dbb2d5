#pragma once

// Launch at login as the XDG autostart rules have it: "lanternwick.desktop"
// in the config home's "autostart" folder. On means the file is there and
// doesn't say `Hidden=true` (which is how a desktop turns an entry off).

#include "Lanternwick/Model/Seams.hpp"

#include <expected>
#include <string>

namespace lanternwick {

class AutostartFile final : public Autostart {
 public:
  // `programPath` is what the entry starts; `configHome` the XDG config home.
  AutostartFile(std::string programPath, std::string configHome);

  const std::string& path() const { return path_; }

  bool isEnabled() const override;
  // On writes the entry whole and atomically; off removes it.
  std::optional<std::string> setEnabled(bool enabled) override;

  // The entry's text for a program, or why it can't be written.
  [[nodiscard]] static std::expected<std::string, std::string> entryText(const std::string& programPath);

  static constexpr std::string_view fileName = "lanternwick.desktop";

 private:
  std::string programPath_;
  std::string folder_;
  std::string path_;
};

}  // namespace lanternwick
