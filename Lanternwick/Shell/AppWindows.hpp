#pragma once

// The app's two windows around the screens: the main window ("main",
// 1240 by 820, at least 900 by 560) and the settings window (980 by 720, at
// least 680 by 560: the room the main window leaves a section at its
// smallest). Both keep the desktop's own decorations and no menu strip:
// Settings and Quit answer their keys anywhere in the main window.

#include "Lanternwick/Screens/Main/MainWindow.hpp"

#include <QMainWindow>
#include <QWidget>

namespace lanternwick {

class AppModel;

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
  static constexpr QSize minimumSize{680, 560};
  explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

 protected:
  bool focusNextPrevChild(bool next) override;
};

}  // namespace lanternwick
