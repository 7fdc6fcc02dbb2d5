/*
 * Turns design tokens and tones into colours for painting, and blends colours. Calls funnel down:
 * a tone picks a token, the shared appearance picks its dark or light value, and that value is
 * unpacked into a QColor.
 */
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"

#include <algorithm>

namespace lanternwick {
namespace Studio {

QColor color(const TokenValue& value) {
  // The channels are packed as red, green, blue from the high byte down: 0xFF8A3D gives 255, 138,
  // 61.
  QColor result = QColor::fromRgb((value.rgb >> 16) & 0xFF, (value.rgb >> 8) & 0xFF, value.rgb & 0xFF);
  result.setAlphaF(static_cast<float>(value.alpha));
  return result;
}

QColor resolve(const StudioToken& token, bool dark) { return color(dark ? token.dark : token.light); }

QColor color(const StudioToken& token) { return resolve(token, Appearance::shared().isDark()); }

QColor color(const StudioToken& token, double opacity) {
  QColor result = color(token);
  // Opacity scales the token's own alpha rather than replacing it: 0.13 at opacity 0.5 gives
  // 0.065.
  result.setAlphaF(static_cast<float>(result.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return result;
}

const StudioToken& token(StudioTone tone) {
  switch (tone) {
    case StudioTone::neutral: return ink2;
    case StudioTone::muted: return ink3;
    case StudioTone::accent: return accent;
    case StudioTone::green: return green;
    case StudioTone::red: return red;
    case StudioTone::blue: return blue;
    case StudioTone::ink: return ink;
  }
  // Reached only by a value outside the enumeration, which draws as neutral does.
  return ink2;
}

QColor color(StudioTone tone, double opacity) { return color(token(tone), opacity); }

QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  // The result is fully opaque, and bottom's alpha is ignored.
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)), 1.0f);
}

// t isn't clamped here, so callers keep it within 0 to 1, as StudioToggle does with its
// overshooting spring.
QColor mix(const QColor& a, const QColor& b, double t) {
  const auto lerp = [t](float x, float y) {
    return static_cast<float>(x + (y - x) * t);
  };
  return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                          lerp(a.alphaF(), b.alphaF()));
}

}  // namespace Studio
}  // namespace lanternwick
