#pragma once

// The shell around the one model: the launch steps, the tray icon (or, on a
// desktop without a tray, the main window at start), the windows, what a
// link or a second start asks for, and the appearance setting.
//
//   AppDelegate delegate(model, defaults);
//   delegate.launch();
//   delegate.handleArguments(arguments, token, false);

#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Model/Settings/ViewPreferences.hpp"
#include "Lanternwick/Shell/AppWindows.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lanternwick {

class AppModel;
class AppearancePortal;
class HotKey;
class TrayIcon;
class UserDefaults;

class AppDelegate final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // Off: never a tray icon, as on a desktop without a tray.
    bool allowTray = true;
    // Follows the desktop portal on the session bus (the app; never tests).
    bool followPortal = true;
    // The system-wide shortcut the model registers; a press shows the main
    // window. The app's; none in tests.
    HotKey* hotKey = nullptr;
    // Treats the desktop as having a tray even where Qt finds none (tests:
    // the offscreen platform has none).
    bool assumeTray = false;
    // Posts a notification of the app's own (title, body): the desktop's
    // notifier in the app, none in tests.
    std::function<void(const std::string&, const std::string&)> postNotice;
    // What the notice tells the user to type for the program: its name when
    // PATH finds it by that, else its path (see DesktopInstallReport).
    std::string command = "lanternwick";
  };

  static constexpr std::string_view openSectionKey = "LanternwickOpenSection";
  // Set once the notice that the app runs on without a window was posted.
  static constexpr std::string_view backgroundNoticeKey = "Lanternwick.backgroundNoticePosted";
  static constexpr std::string_view backgroundNoticeTitle = "Lanternwick keeps watching in the background";
  // The notice's text, with `command` for the program.
  static std::string backgroundNoticeBody(const std::string& command);

  AppDelegate(AppModel& model, UserDefaults& defaults, Options options);
  AppDelegate(AppModel& model, UserDefaults& defaults) : AppDelegate(model, defaults, Options{}) {}
  ~AppDelegate() override;

  // The launch steps, in order: the saved appearance, the click-outside
  // filter, Ctrl+Q quitting from every window, the hot key, the notifier, then the tray icon, or the main
  // window when there is no tray (and on the first run even with one: many
  // desktops hide their tray); last the section "LanternwickOpenSection"
  // names, if any, opened (the key is left as it is).
  void launch();

  // Shows, raises and activates the main window with `true`; `false` does
  // nothing (a desktop has no Dock icon to hide).
  void setDockIconVisible(bool visible);
  void showMainWindow() { setDockIconVisible(true); }
  // Selects the section the name is exactly the raw value of (any other
  // name, or none, leaves the selection), then shows the main window.
  void openSection(const std::optional<QString>& name);
  // A link of the app's scheme opens its section; any other text is ignored.
  void openLink(const QString& link);
  void openSettings();
  // Quits the app; a running cleanup first ends its current item and stores
  // its records.
  void quit();
  // What a start was given: `open [section]` and links, in order. With none
  // and `reopen`, shows the main window when no window of the app shows.
  void handleArguments(const QStringList& arguments, const QString& activationToken, bool reopen);
  // Raises the next window with the token a second start was given.
  void useActivationToken(const QString& token);

  // Applies the chosen appearance to the design system.
  static void applyAppearance(AppearanceChoice choice);

  QString selectionName() const;
  AppModel& model() const { return model_; }
  bool isMainWindowVisible() const;
  MainWindowHost* mainWindow() const { return mainWindow_; }
  SettingsWindow* settingsWindow() const { return settingsWindow_; }
  TrayIcon* tray() const { return tray_.get(); }
  // The system-wide shortcut; none in tests (see Options).
  HotKey* hotKey() const { return options_.hotKey; }

 private:
  bool anyWindowVisible() const;
  // Without a tray a closed window leaves nothing on screen: the first time,
  // one notification says the app runs on and how to reach or quit it.
  void mainWindowClosed();

  AppModel& model_;
  UserDefaults& defaults_;
  Options options_;
  std::unique_ptr<TrayIcon> tray_;
  QPointer<MainWindowHost> mainWindow_;
  QPointer<SettingsWindow> settingsWindow_;
  AppearancePortal* portal_ = nullptr;
  // Ctrl+Q in any window of the app (see launch).
  QObject* quitKey_ = nullptr;
};

}  // namespace lanternwick
