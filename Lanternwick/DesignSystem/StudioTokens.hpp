#pragma once

// The design tokens: 21 colours that each carry a dark and a light value, and
// the seven tones controls take. A token is resolved each time it is drawn,
// against the app's appearance, so nothing keeps a resolved colour across an
// appearance change.

#include <QColor>

#include <array>
#include <cstdint>

namespace lanternwick {

struct TokenValue {
  std::uint32_t rgb = 0;
  double alpha = 1.0;
};

struct StudioToken {
  const char* name;  // "Studio.ground" and so on
  TokenValue dark;
  TokenValue light;
};

enum class StudioTone { neutral, muted, accent, green, red, blue, ink };

namespace Studio {

inline constexpr StudioToken ground{"Studio.ground", {0x0D0E10, 1}, {0xF4F5F7, 1}};
inline constexpr StudioToken sidebar{"Studio.sidebar", {0x111215, 1}, {0xEBECEF, 1}};
inline constexpr StudioToken surface{"Studio.surface", {0x15171A, 1}, {0xFFFFFF, 1}};
inline constexpr StudioToken raised{"Studio.raised", {0x1D2024, 1}, {0xF7F8FA, 1}};
inline constexpr StudioToken line{"Studio.line", {0xFFFFFF, 0.07}, {0x0F141E, 0.08}};
inline constexpr StudioToken lineStrong{"Studio.lineStrong", {0xFFFFFF, 0.13}, {0x0F141E, 0.14}};
inline constexpr StudioToken ink{"Studio.ink", {0xF3F1EC, 1}, {0x16181C, 1}};
inline constexpr StudioToken ink2{"Studio.ink2", {0xA4A7AD, 1}, {0x52565E, 1}};
inline constexpr StudioToken ink3{"Studio.ink3", {0x8A8E95, 1}, {0x6B6F77, 1}};
inline constexpr StudioToken accent{"Studio.accent", {0xFF8A3D, 1}, {0xC9560C, 1}};
inline constexpr StudioToken green{"Studio.green", {0x5BE38A, 1}, {0x16803C, 1}};
inline constexpr StudioToken red{"Studio.red", {0xFF6B5E, 1}, {0xC93A2D, 1}};
inline constexpr StudioToken blue{"Studio.blue", {0x8AB4FF, 1}, {0x2F66D0, 1}};
inline constexpr StudioToken hover{"Studio.hover", {0xFFFFFF, 0.04}, {0x0F141E, 0.035}};
inline constexpr StudioToken fill{"Studio.fill", {0xFFFFFF, 0.035}, {0xFFFFFF, 1}};
inline constexpr StudioToken selected{"Studio.selected", {0xFFFFFF, 0.075}, {0xFFFFFF, 1}};
inline constexpr StudioToken well{"Studio.well", {0x000000, 0.25}, {0xF4F5F7, 1}};
inline constexpr StudioToken glass{"Studio.glass", {0x1D2024, 0.82}, {0xFFFFFF, 0.86}};
inline constexpr StudioToken shadow{"Studio.shadow", {0x000000, 0.55}, {0x141928, 0.1}};
inline constexpr StudioToken accentGlow{"Studio.accentGlow", {0xFF8A3D, 0.1}, {0xC9560C, 0.1}};
inline constexpr StudioToken accentWash{"Studio.accentWash", {0xFF8A3D, 0.08}, {0xC9560C, 0.045}};

// Every token, in the order they are declared.
inline constexpr std::array<const StudioToken*, 21> tokens{
    &ground, &sidebar, &surface, &raised, &line,     &lineStrong, &ink,   &ink2,   &ink3,       &accent,    &green,
    &red,    &blue,    &hover,   &fill,   &selected, &well,       &glass, &shadow, &accentGlow, &accentWash};

// The sRGB colour of a token value.
QColor color(const TokenValue& value);
// The token's value for the given appearance.
QColor resolve(const StudioToken& token, bool dark);
// The token's value for the app's appearance now.
QColor color(const StudioToken& token);
// The token now, with its alpha multiplied by opacity.
QColor color(const StudioToken& token, double opacity);
// The token a tone draws with.
const StudioToken& token(StudioTone tone);
QColor color(StudioTone tone, double opacity = 1.0);
// The colour top drawn over an opaque bottom.
QColor over(const QColor& top, const QColor& bottom);
// Linear mix from a (t = 0) to b (t = 1), alpha included.
QColor mix(const QColor& a, const QColor& b, double t);

}  // namespace Studio

}  // namespace lanternwick
