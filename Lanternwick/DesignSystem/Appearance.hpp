#pragma once

// The one app-wide appearance (light or dark) that every design token
// resolves against when it is drawn, and the desktop's reduce-motion wish.
//
// The desktop's colour scheme is handed in by whoever follows the desktop
// (the shell reads the freedesktop portal); until then, and without a
// preference, the palette's lightness decides. The user may force light or
// dark. The app runs the Fusion style with a palette built from the tokens,
// and a change repaints every widget that exists. Nothing here talks to the
// session bus, so painting in a test or the gallery never reaches it.

#include <QObject>
#include <QPalette>
#include <QString>

namespace lanternwick {

enum class AppearanceMode { automatic, light, dark };

class Appearance final : public QObject {
  Q_OBJECT
 public:
  // The shared instance; made on first use, on the GUI thread.
  static Appearance& shared();

  bool isDark() const { return dark_; }
  AppearanceMode mode() const { return mode_; }
  void setMode(AppearanceMode mode);

  // True when marks should stand still: LW_REDUCE_MOTION=1 (or 0) decides
  // when set; otherwise the desktop's animation setting.
  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool reduce);

  // The Fusion palette made from the tokens for the current appearance.
  static QPalette palette(bool dark);

  // The desktop's colour scheme as the portal gives it: 1 prefers dark,
  // 2 prefers light, 0 (or anything else) no preference.
  void setSystemScheme(int scheme);
  // The desktop's animation setting; ignored while motion is forced.
  void setSystemAnimations(bool enabled);

 signals:
  void changed();
  void reduceMotionChanged();

 private:
  Appearance();
  void apply();

  AppearanceMode mode_ = AppearanceMode::automatic;
  // The desktop's own wish: 1 prefers dark, 2 prefers light, 0 none.
  int systemScheme_ = 0;
  bool systemPaletteDark_ = false;
  bool dark_ = false;
  bool reduceMotion_ = false;
  bool reduceMotionForced_ = false;
};

// The colour-scheme value of the portal as light or dark; no preference (0)
// and unknown values take the palette's lightness.
bool prefersDark(int portalScheme, bool paletteIsDark);

// The text of a user-defaults appearance value ("auto", "light", "dark") as a
// mode; anything else is automatic.
AppearanceMode appearanceModeFromText(const QString& text);

}  // namespace lanternwick
