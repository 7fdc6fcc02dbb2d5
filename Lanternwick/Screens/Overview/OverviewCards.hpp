#pragma once

// The overview's row of summary cards: dev servers, disk to reclaim and
// config issues, filled from the model and kept in step with it. Every link
// and row only changes the model's selection (config rows focus their
// finding group first); none starts work.

#include "Lanternwick/Model/Overview/OverviewCards.hpp"

#include <QWidget>

#include <array>

namespace lanternwick {

class AppModel;
class SummaryCard;

class OverviewCards final : public QWidget {
  Q_OBJECT
 public:
  explicit OverviewCards(AppModel& model, QWidget* parent = nullptr);

  // Servers, disk and config, in that order.
  SummaryCard* card(std::size_t index) const { return cards_[index]; }
  const SummaryCardLook& look(std::size_t index) const { return looks_[index]; }

  // Lets the cards come in one after another (0.1, 0.15 and 0.2 s).
  void appearInTurn();

 private:
  // Each card from its own area: a pass of one area leaves the others' alone.
  void refreshServers();
  void refreshDisk();
  void refreshConfig();
  void apply(std::size_t index, SummaryCardLook look);
  QWidget* makeRows(const SummaryCardLook& look);
  QWidget* makeViz(const SummaryCardLook& look);
  void follow(const SummaryRowLook& row);

  AppModel& model_;
  std::array<SummaryCard*, 3> cards_{};
  std::array<SummaryCardLook, 3> looks_;
};

}  // namespace lanternwick
