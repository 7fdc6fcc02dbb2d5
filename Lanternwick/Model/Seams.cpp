/*
 * Reads the build's settings, forms the version text from them and decides which addresses count
 * as browser links.
 */
#include "Lanternwick/Model/Seams.hpp"

#include "LanternwickKit/Platform/BuildSettings.hpp"

#include <QUrl>

namespace lanternwick {

std::optional<std::string> BuiltInfo::infoString(std::string_view key) const {
  auto value = buildSetting(key);
  // An empty setting counts as missing, so appVersionText falls back to its defaults for both.
  if (!value || value->empty()) return std::nullopt;
  return std::string(*value);
}

bool isBrowserURL(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  // Strict parsing rejects malformed text, and the host check rejects addresses like "http:".
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == "http" || scheme == "https";
}

std::string appVersionText(const BuildInfo& build) {
  return build.infoString(buildSettingKey::shortVersion).value_or("0.1.0") + " (" +
         build.infoString(buildSettingKey::buildVersion).value_or("1") + ")";
}

}  // namespace lanternwick
