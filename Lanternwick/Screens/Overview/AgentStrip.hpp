#pragma once

// The overview's band of agents running now: a heading with the count, then
// one chip per live session (its tool, its folder and its state) in a row
// that scrolls sideways without bars. A chip opens the Sessions section.

#include "Lanternwick/Model/Overview/OverviewPage.hpp"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include <vector>

namespace lanternwick {

class AppModel;
class StudioText;

class AgentStrip final : public QWidget {
  Q_OBJECT
 public:
  explicit AgentStrip(AppModel& model, QWidget* parent = nullptr);

  QString countText() const;
  const std::vector<AgentChipLook>& chips() const { return looks_; }
  // The chips' buttons, in the row's order.
  std::vector<QAbstractButton*> chipButtons() const;
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  AppModel& model_;
  StudioText* count_;
  QScrollArea* scroll_;
  QWidget* row_;
  std::vector<AgentChipLook> looks_;
};

}  // namespace lanternwick
