#pragma once

// The Live tab: four headline figures over every running session, pills by
// tool, a two-column grid of session tiles (the user's first) and the card of
// background helpers; a loading line before the first scan and an empty
// state without sessions. Tiles are kept by session id and moved when the
// order changes, so their breathing, hover and the scroll position survive a
// live refresh. The chosen tool lives as long as the list.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Sessions/LiveSessionsPresenter.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;

namespace lanternwick {

class EvenGridLayout;

class BackgroundHelpersCard;
class FilterPill;
class Readout;
class SessionsArea;
class SessionTile;
class Sparkline;

class LiveSessionsList final : public QWidget {
  Q_OBJECT
 public:
  LiveSessionsList(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent = nullptr);

  const std::optional<std::string>& tool() const { return tool_; }
  // What a pill's click does: none shows every tool.
  void chooseTool(std::optional<std::string> tool);

  const LiveListLook& look() const { return look_; }
  LiveListLook::Layout layout() const { return look_.layout; }

  // The parts, for a look from a test.
  std::vector<SessionTile*> tiles() const;  // in grid order
  std::vector<FilterPill*> pills() const;
  std::vector<Readout*> readouts() const;
  // The helpers card shown now (under the grid or the empty state); null when none.
  BackgroundHelpersCard* helpersCard() const;
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void buildList();
  void fillReadouts(const LiveListLook& previous);
  void fillPills();
  void fillGrid();
  void loadUsageOnce();

  SessionsArea& sessions_;
  SessionsScreen::Inputs inputs_;
  std::optional<std::string> tool_;
  LiveListLook look_;
  bool askedForUsage_ = false;
  QStackedWidget* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* empty_ = nullptr;
  BackgroundHelpersCard* emptyHelpers_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  EvenGridLayout* headline_ = nullptr;
  Sparkline* tokensSparkline_ = nullptr;
  Sparkline* cpuSparkline_ = nullptr;
  QHBoxLayout* pillRow_ = nullptr;
  QWidget* grid_ = nullptr;
  QGridLayout* gridLayout_ = nullptr;
  std::unique_ptr<KeyedList<LiveSession, ProcessIdentity, SessionTile>> tiles_;
  BackgroundHelpersCard* listHelpers_ = nullptr;
};

}  // namespace lanternwick
