#pragma once

// The Usage tab: tokens and what they would cost at API prices over 7 days,
// 30 days or all time, with the cost by day and the totals by project and by
// model. It reads the model's transcript summaries, asks for them when they
// are missing; the chosen range is one of the model's view preferences.

#include "Lanternwick/Model/Sessions/UsagePresenter.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace lanternwick {

class EvenGridLayout;

class CostChart;
class RankTable;
class Readout;
class SessionsArea;
class StudioCard;
class StudioTabs;
class StudioText;

class UsageView final : public QWidget {
  Q_OBJECT
 public:
  UsageView(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent = nullptr);

  UsageRange range() const;
  // Chooses a range as its tab does: stored, and everything recomputed.
  void setRange(UsageRange range);

  // What the loaded layout shows now (empty while loading).
  const UsageLook& look() const { return look_; }
  bool showsLoading() const;

  // The parts, for a look from a test; null when absent.
  StudioTabs* rangeTabs() const { return tabs_; }
  StudioText* dateSpan() const { return span_; }
  std::vector<Readout*> readouts() const;
  StudioCard* costCard() const { return costCard_; }
  StudioText* todayCost() const { return today_; }
  CostChart* chart() const { return chart_; }
  RankTable* projectTable() const { return projects_; }
  RankTable* modelTable() const { return models_; }
  StudioText* note() const { return note_; }
  StudioText* progressText() const { return progress_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void buildLoading();
  void buildLoaded();
  void fillLoaded();

  SessionsArea& sessions_;
  SessionsScreen::Inputs inputs_;
  UsageLook look_;
  QStackedWidget* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* loaded_ = nullptr;
  StudioText* progress_ = nullptr;
  QVBoxLayout* content_ = nullptr;
  StudioTabs* tabs_ = nullptr;
  StudioText* span_ = nullptr;
  EvenGridLayout* headline_ = nullptr;
  StudioCard* costCard_ = nullptr;
  StudioText* today_ = nullptr;
  CostChart* chart_ = nullptr;
  RankTable* projects_ = nullptr;
  RankTable* models_ = nullptr;
  StudioText* note_ = nullptr;
};

}  // namespace lanternwick
