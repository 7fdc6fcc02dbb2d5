/*
 * Converts activities to text and back; the explicit template argument makes `toText` call the
 * template, not itself.
 */
#include "LanternwickKit/Sessions/LiveSession.hpp"

namespace lanternwick {

std::string_view toText(LiveSession::Activity activity) { return lanternwick::toText<LiveSession::Activity>(activity); }

std::optional<LiveSession::Activity> activityFromText(std::string_view text) {
  return enumFromText<LiveSession::Activity>(text);
}

}  // namespace lanternwick
