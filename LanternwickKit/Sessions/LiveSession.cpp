#include "LanternwickKit/Sessions/LiveSession.hpp"

#include <array>
#include <utility>

namespace lanternwick {
namespace {

constexpr std::array<std::pair<LiveSession::Activity, std::string_view>, 3> activityTexts{{
    {LiveSession::Activity::working, "working"},
    {LiveSession::Activity::waiting, "waiting"},
    {LiveSession::Activity::idle, "idle"},
}};

}  // namespace

std::string_view toText(LiveSession::Activity activity) {
  for (const auto& [value, text] : activityTexts) {
    if (value == activity) return text;
  }
  return {};
}

std::optional<LiveSession::Activity> activityFromText(std::string_view text) {
  for (const auto& [value, name] : activityTexts) {
    if (name == text) return value;
  }
  return std::nullopt;
}

}  // namespace lanternwick
