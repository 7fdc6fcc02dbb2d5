#pragma once

// One server left behind, as a line of the status panel: ":5173 vite" over
// its project and age, with a Stop button (a spinner while the servers area
// stops it, nothing for a protected server). Screen readers get one element
// named by the server's spoken description, with a "Stop" action even where
// no button shows; the area refuses what it must.

#include "Lanternwick/Model/Panel/PanelPresenter.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QWidget>

namespace lanternwick {

class StudioButton;
class StudioText;

class StrayLine final : public QWidget {
  Q_OBJECT
 public:
  StrayLine(ServersArea& area, DevServer server, StrayLineLook look, QWidget* parent = nullptr);

  const DevServer& server() const { return server_; }
  const StrayLineLook& look() const { return look_; }
  // Asks the area to stop the server; the area ignores a second ask.
  void stop();
  // The same server, a newer reading or look (its age, its stop).
  void setLine(DevServer server, StrayLineLook look);

  QString detailText() const;
  bool showsProgress() const;
  StudioButton* stopButton() const { return stopButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showControl();

  ServersArea& area_;
  DevServer server_;
  StrayLineLook look_;
  StudioText* first_ = nullptr;
  StudioText* detail_ = nullptr;
  QWidget* control_ = nullptr;
  StudioButton* stopButton_ = nullptr;
  StrayLineLook::Control shownControl_{};
  bool hasControl_ = false;
};

}  // namespace lanternwick
