#pragma once

// One development server as a row: its port tab, command and status, CPU
// and memory, and its actions (open in the browser, show its folder, stop).
// It asks the servers area to stop the server and never touches the process;
// the area's stopping set decides when the spinner shows.

#include "Lanternwick/DesignSystem/LoopingMotion.hpp"
#include "Lanternwick/Model/Servers/ServerRowPresenter.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace lanternwick {

class Desktop;
class StudioMenu;

class StudioSpinner;
class StudioText;
class SymbolView;
class TokenLabel;

class ServerRow final : public QWidget {
  Q_OBJECT
 public:
  // `desktop` opens the browser and the folder and copies the process id.
  ServerRow(ServersArea& area, Desktop& desktop, DevServer server, QWidget* parent = nullptr);

  const DevServer& server() const { return server_; }
  // A newer scan of the same process: the row redraws in place, so hover
  // and the breathing stripe carry on.
  void setServer(DevServer server);
  const ServerRowLook& look() const { return look_; }

  // The row's actions, as its buttons, menu and accessibility actions run them.
  void stop();
  void openInBrowser();
  void revealFolder();
  void copyProcessID();

  // The context menu as it would open now; the caller owns it.
  StudioMenu* makeMenu();
  // Whether the stop slot shows the spinner now.
  bool showsProgress() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refreshStopControl();
  // How long the process has run ("12m"); none when its start is unknown.
  std::optional<std::string> uptime() const;
  // Shows the look where it differs from the one shown.
  void applyLook(const ServerRowLook& shown);
  void showStatusMarks();
  void updateBreathing();

  ServersArea& area_;
  Desktop& desktop_;
  DevServer server_;
  ServerRowLook look_;
  bool hovering_ = false;
  QStackedWidget* stopSlot_ = nullptr;
  QWidget* badge_ = nullptr;
  StudioText* commandLabel_ = nullptr;
  QWidget* toolMark_ = nullptr;
  StudioText* statusLabel_ = nullptr;
  SymbolView* statusSymbol_ = nullptr;
  QWidget* uptimeDot_ = nullptr;
  TokenLabel* uptimeLabel_ = nullptr;
  QWidget* sparkline_ = nullptr;
  QLabel* cpuText_ = nullptr;
  QLabel* memoryText_ = nullptr;
  QWidget* folderButton_ = nullptr;
  QWidget* stopButton_ = nullptr;
  StudioSpinner* spinner_ = nullptr;
  LoopingMotion breathing_;  // the left-behind stripe
};

}  // namespace lanternwick
