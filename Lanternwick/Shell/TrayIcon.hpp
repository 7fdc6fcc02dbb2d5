#pragma once

// The icon in the desktop's tray: the count of things that need the user as
// a badge, the same as text in its tooltip, the status panel on a left click
// and the app's menu on a right click. (A StatusNotifierItem host may give a
// left click only the menu, so the menu opens the panel too.)

#include "Lanternwick/Screens/Panel/PanelHost.hpp"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

namespace lanternwick {

class AppModel;

// The status panel's window: a frameless window that closes when another
// one is turned to, and that a screen reader finds among the app's windows,
// named "Lanternwick status" and described by what needs the user.
class StatusPanelWindow final : public QWidget {
  Q_OBJECT
 public:
  StatusPanelWindow();

 protected:
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
};

class TrayIcon final : public QObject, public PanelHost {
  Q_OBJECT
 public:
  explicit TrayIcon(AppModel& model, QObject* parent = nullptr);
  ~TrayIcon() override;

  void show();
  int count() const { return count_; }
  QString toolTip() const { return icon_.toolTip(); }
  QMenu& menu() { return menu_; }
  // The panel while it is open.
  QWidget* panel() const { return panel_; }
  // Opens the panel at the pointer, kept on its screen.
  void showPanel();

  // What the panel asks of its host.
  void hidePanel() override;
  void openMainWindow() override { emit openMainWindowRequested(); }
  void setDockIconVisible(bool visible) override { emit dockIconVisibilityRequested(visible); }
  void quit() override { emit quitRequested(); }

 signals:
  void openMainWindowRequested();
  void dockIconVisibilityRequested(bool visible);
  void settingsRequested();
  void quitRequested();

 private:
  void refresh();

  AppModel& model_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  QPointer<QWidget> panel_;
  int count_ = -1;
};

}  // namespace lanternwick
