#pragma once

// The app's two windows around the screens: the main window ("main",
// 1240 by 820, at least 900 by 560, with the app's menu) and the settings
// window (980 by 720). Both keep the desktop's own decorations.

#include "Lanternwick/Screens/Main/MainWindow.hpp"

#include <QMainWindow>
#include <QWidget>

namespace lanternwick {

class AppModel;
class ShortcutControl;

class MainWindowHost final : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr QSize defaultSize{1240, 820};
  static constexpr QSize minimumContentSize = MainWindow::smallestSize;

  explicit MainWindowHost(AppModel& model, QWidget* parent = nullptr);
  MainWindow& content() const { return *content_; }

 signals:
  void settingsRequested();
  void quitRequested();
  // The user closed the window (the app keeps running).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainWindow* content_;
};

class SettingsWindow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize defaultSize{980, 720};
  // `shortcut` (maybe none) registers the hot key the screen's menu chooses.
  SettingsWindow(AppModel& model, ShortcutControl* shortcut, QWidget* parent = nullptr);
};

}  // namespace lanternwick
