#pragma once

// The status panel the tray icon opens: a headline of what needs the user,
// tiles for servers, disk and configuration, the servers left behind with
// their Stop buttons, the live agents, the first configuration error, and
// the ways into the main window. It keeps no state of its own: it draws
// what the model holds and calls the model's actions.
//
// While shown it counts as a screen with live data (the model refreshes
// servers faster), and its ages are read again every 15 s. Its tiles, lines
// and rows are kept by id: an update redraws a row in place.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Panel/PanelPresenter.hpp"
#include "Lanternwick/Screens/Panel/PanelHost.hpp"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace lanternwick {

class StrayLine;
class StudioButton;
class StudioText;
class SummaryTile;

class MenuBarView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int width = 380;
  static constexpr double ageTickSeconds = 15;

  MenuBarView(AppModel& model, PanelHost& host, QWidget* parent = nullptr);
  ~MenuBarView() override;

  // The one way into the main window: the panel closes, the section is
  // selected, the main window opens and the app comes to the front.
  void open(Section section);
  // The error row's way: the finding's group focused on the Config screen,
  // or, when the current report no longer has its rule, the section already
  // selected.
  void openFinding(const std::string& ruleID);
  // Refreshes the servers, then runs the check.
  void checkAgain();
  void quit() { host_.quit(); }

  // What is on screen, for tests.
  QString headlineText() const;
  QColor headlineColor() const;
  const std::vector<PanelTile>& tiles() const { return tiles_; }
  QAbstractButton* tileButton(Section section) const;
  // A tile's detail as drawn, one entry a line.
  QStringList tileDetailLines(Section section) const;
  std::vector<StrayLine*> strayLines() const { return strayLines_; }
  // The way to every server left behind, while it shows.
  StudioButton* showAllButton() const;
  const std::vector<AgentRowLook>& agents() const { return agents_; }
  QAbstractButton* agentButton(std::size_t index) const;
  QAbstractButton* errorRow() const { return errorRow_; }
  StudioButton* checkAgainButton() const { return checkAgain_; }
  StudioButton* settingsButton() const { return settings_; }
  StudioButton* openButton() const { return open_; }
  StudioButton* quitButton() const { return quit_; }
  // Whether the panel counts as a viewer with the model now.
  bool isCountedAsViewer() const { return counted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  // Shows the servers left behind with their ages now; true when a line was
  // made, changed or let go.
  bool showStrays();
  DevServer leftBehindServer(const ProcessIdentity& id) const;
  void rebuildError(const std::optional<ErrorRowLook>& error);
  void scheduleAgeTick();

  AppModel& model_;
  PanelHost& host_;
  QVBoxLayout* layout_ = nullptr;
  StudioText* headline_ = nullptr;
  StudioButton* checkAgain_ = nullptr;
  StudioButton* settings_ = nullptr;
  QWidget* tileRow_ = nullptr;
  std::vector<PanelTile> tiles_;
  std::unique_ptr<KeyedList<PanelTile, Section, SummaryTile>> tileList_;
  QWidget* strays_ = nullptr;
  std::vector<DevServer> leftBehind_;
  std::unique_ptr<KeyedList<StrayLineLook, ProcessIdentity, StrayLine>> strayList_;
  std::vector<StrayLine*> strayLines_;
  StudioButton* showAll_ = nullptr;
  QWidget* agentSection_ = nullptr;
  std::vector<AgentRowLook> agents_;
  std::unique_ptr<KeyedList<AgentRowLook, ProcessIdentity, QAbstractButton>> agentList_;
  std::vector<QAbstractButton*> agentButtons_;
  QAbstractButton* errorRow_ = nullptr;
  std::optional<ErrorRowLook> error_;
  StudioButton* open_ = nullptr;
  StudioButton* quit_ = nullptr;
  std::shared_ptr<ScheduledCall> ageTick_;  // on the model's time, while shown
  bool counted_ = false;
  bool built_ = false;
};

}  // namespace lanternwick
