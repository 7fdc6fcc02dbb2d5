#pragma once

// One project's dev servers as a card: the project's title and folder, how
// many servers it shows, "Stop all" when two or more may be stopped, and a
// row per server. A new scan updates the card in place: rows are kept by the
// server's process identity.

#include "Lanternwick/DesignSystem/GroupHeader.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Servers/PortGroups.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace lanternwick {

class Desktop;
class ServerRow;
class StudioButton;
class StudioText;

class ServerGroupCard final : public QWidget {
  Q_OBJECT
 public:
  ServerGroupCard(ServersArea& area, Desktop& desktop, ServerGroup group, std::function<void()> stopAll,
                  QWidget* parent = nullptr);
  ~ServerGroupCard() override;

  void setGroup(ServerGroup group);
  const ServerGroup& group() const { return group_; }
  const ServerGroupCardLook& look() const { return look_; }

  std::vector<ServerRow*> rows() const;
  StudioButton* stopAllButton() const { return stopAll_; }
  // The folder as drawn now (shortened in the middle); empty without one.
  QString shownPath() const;
  StudioText* pathText() const { return header_->pathText(); }

 private:
  void applyLook();

  ServersArea& area_;
  Desktop& desktop_;
  ServerGroup group_;
  ServerGroupCardLook look_;
  std::function<void()> stopAllAction_;
  GroupHeader* header_ = nullptr;
  StudioButton* stopAll_ = nullptr;
  std::unique_ptr<KeyedList<DevServer, ProcessIdentity, ServerRow>> rows_;
};

}  // namespace lanternwick
