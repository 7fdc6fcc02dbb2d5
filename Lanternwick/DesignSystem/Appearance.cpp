/*
 * Decides whether the app is light or dark and pushes the result into Qt. The chosen mode, the
 * desktop's scheme and the lightness of the starting palette are the inputs; a change to either of
 * the first two goes through apply(), which settles the dark flag, sets the application palette,
 * repaints the widgets and then signals. Reduced motion is kept beside this with a signal of its
 * own, and a forced value outranks the desktop's.
 */
#include "Lanternwick/DesignSystem/Appearance.hpp"

#include "Lanternwick/DesignSystem/StudioStyle.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QApplication>
#include <QWidget>

namespace lanternwick {

// A stated wish beats the palette: (2, true) gives light, while (0, true) gives dark.
bool prefersDark(int portalScheme, bool paletteIsDark) {
  if (portalScheme == 1) return true;
  if (portalScheme == 2) return false;
  return paletteIsDark;
}

// The match is exact and case-sensitive, so "Dark" gives automatic.
AppearanceMode appearanceModeFromText(const QString& text) {
  if (text == QLatin1String("light")) return AppearanceMode::light;
  if (text == QLatin1String("dark")) return AppearanceMode::dark;
  return AppearanceMode::automatic;
}

Appearance& Appearance::shared() {
  // Held by pointer, so no static destructor runs for it at exit, when the application object may
  // already be gone.
  static Appearance* instance = new Appearance();
  return *instance;
}

Appearance::Appearance() {
  // Read before apply() installs the tokens' palette; after that the palette would tell the app's
  // own choice, not the desktop's. Text lighter than its window means a dark palette.
  const QPalette system = QGuiApplication::palette();
  systemPaletteDark_ = system.color(QPalette::Window).lightness() < system.color(QPalette::WindowText).lightness();
  const QByteArray forced = qgetenv("LW_REDUCE_MOTION");
  // An empty value counts as unset, and anything but "0" reduces motion.
  if (!forced.isEmpty()) {
    reduceMotionForced_ = true;
    reduceMotion_ = forced != "0";
  }
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // The application takes ownership of the style.
    application->setStyle(new StudioStyle);
  }
  apply();
}

void Appearance::setMode(AppearanceMode mode) {
  mode_ = mode;
  apply();
}

void Appearance::setReduceMotion(bool reduce) {
  // Set even when the value stays the same, so the desktop's setting stops counting from here on.
  reduceMotionForced_ = true;
  if (reduceMotion_ == reduce) return;
  reduceMotion_ = reduce;
  emit reduceMotionChanged();
}

void Appearance::setSystemScheme(int scheme) {
  if (scheme == systemScheme_) return;
  systemScheme_ = scheme;
  apply();
}

void Appearance::setSystemAnimations(bool enabled) {
  // The desktop's flag is the opposite of the one kept here: enabled false means reduceMotion_
  // true.
  if (reduceMotionForced_ || reduceMotion_ == !enabled) return;
  reduceMotion_ = !enabled;
  emit reduceMotionChanged();
}

void Appearance::apply() {
  switch (mode_) {
    case AppearanceMode::light: dark_ = false; break;
    case AppearanceMode::dark: dark_ = true; break;
    case AppearanceMode::automatic: dark_ = prefersDark(systemScheme_, systemPaletteDark_); break;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setPalette(palette(dark_));
    // Widgets hold tokens and resolve them as they paint (the layer check
    // refuses a colour kept by a screen), so a repaint redraws them; what
    // writes a colour into its own state (a label's palette, a snippet's rich
    // text) writes it again on changed().
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  }
  // Comes last, so listeners read the new dark flag and palette. It is sent even when dark_ comes
  // out the same.
  emit changed();
}

QPalette Appearance::palette(bool dark) {
  const auto c = [dark](const StudioToken& token) {
    return Studio::resolve(token, dark);
  };
  const auto opaqueOn = [&](const StudioToken& token, const StudioToken& ground) {
    return Studio::over(c(token), c(ground));
  };
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Only the three text roles differ when disabled, dropping to ink3.
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, c(Studio::ground));
    palette.setColor(group, QPalette::WindowText, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::Base, c(Studio::surface));
    palette.setColor(group, QPalette::AlternateBase, c(Studio::raised));
    palette.setColor(group, QPalette::Text, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::PlaceholderText, c(Studio::ink3));
    palette.setColor(group, QPalette::Button, c(Studio::raised));
    palette.setColor(group, QPalette::ButtonText, c(disabled ? Studio::ink3 : Studio::ink));
    palette.setColor(group, QPalette::BrightText, c(Studio::red));
    palette.setColor(group, QPalette::Highlight, c(Studio::accent));
    palette.setColor(group, QPalette::HighlightedText, c(Studio::ground));
    palette.setColor(group, QPalette::Link, c(Studio::blue));
    palette.setColor(group, QPalette::ToolTipBase, c(Studio::raised));
    palette.setColor(group, QPalette::ToolTipText, c(Studio::ink));
    palette.setColor(group, QPalette::Light, opaqueOn(Studio::lineStrong, Studio::raised));
    palette.setColor(group, QPalette::Midlight, opaqueOn(Studio::line, Studio::raised));
    palette.setColor(group, QPalette::Mid, opaqueOn(Studio::lineStrong, Studio::ground));
    palette.setColor(group, QPalette::Dark, opaqueOn(Studio::lineStrong, Studio::ground));
    palette.setColor(group, QPalette::Shadow, c(Studio::shadow));
  }
  return palette;
}

}  // namespace lanternwick
