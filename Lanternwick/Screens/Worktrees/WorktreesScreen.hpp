#pragma once

// The Worktrees section: every worktree of the watched folders' repositories
// in one card per repository, under four figures (how many, with changes,
// merged, open pull requests), the records git keeps of deleted ones, and
// the way to the Disk screen, which removes them. From here the user scans
// again and looks up the pull requests; the screen removes nothing.
//
// Showing it scans only while no list is there, so coming back shows the
// last scan. For the screen kit it unfolds the stale records' card
// (`stale=expanded`).

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesScreenPresenter.hpp"
#include "Lanternwick/Screens/Worktrees/StaleWorktreesCard.hpp"
#include "Lanternwick/Screens/Worktrees/WorktreeRow.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QAbstractButton;
class QScrollArea;
class QStackedLayout;

namespace lanternwick {

class BusyButton;
class RefreshButton;
class RepositoryCardView;
class StudioPage;

#ifdef LW_DEMO
class WorktreesScreen final : public QWidget, public DemoControls {
#else
class WorktreesScreen final : public QWidget {
#endif
  Q_OBJECT
 public:
  // What the screen uses beside the worktrees area: the desktop, and what
  // it asks of the rest of the app.
  struct Inputs {
    Desktop& desktop;
    // A scan with the current pack and settings; refused while one runs.
    std::function<QFuture<void>()> scan;
    StaleWorktreesCard::Prune prune;
    WorktreeRow::OpenTerminal openTerminal;
    // Shows the Disk screen.
    std::function<void()> showDisk;
  };

  WorktreesScreen(WorktreesArea& worktrees, Inputs inputs, QWidget* parent = nullptr);
  ~WorktreesScreen() override;

  const WorktreesScreenLook& look() const { return look_; }
  StudioPage* page() const { return page_; }
  BusyButton* checkButton() const { return check_; }
  RefreshButton* refreshButton() const { return refresh_; }
  // The repository cards' rows, card by card, top to bottom.
  std::vector<WorktreeRow*> rows() const;
  // The card of stale records, while it shows.
  StaleWorktreesCard* staleCard() const { return stale_; }
  // The link to the Disk screen, while it shows.
  QAbstractButton* cleanupLink() const { return cleanupLink_; }
  // Which content stands: the loading block, the list or the empty state.
  QWidget* currentContent() const;

#ifdef LW_DEMO
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void buildList();
  void rebuildList();

  WorktreesArea& worktrees_;
  Inputs inputs_;
  WorktreesScreenLook look_;
  StudioPage* page_ = nullptr;
  BusyButton* check_ = nullptr;
  RefreshButton* refresh_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* summary_ = nullptr;
  std::vector<WorktreesScreenLook::Figure> shownFigures_;
  std::unique_ptr<KeyedList<WorktreesScreenLook::RepositoryCard, std::string, RepositoryCardView>> cards_;
  QWidget* staleSlot_ = nullptr;
  StaleWorktreesCard* stale_ = nullptr;
  std::vector<StaleWorktree> shownStale_;
  QAbstractButton* link_ = nullptr;
  QAbstractButton* cleanupLink_ = nullptr;
  // Kept while the screen lives, so a new scan doesn't fold the card.
  bool staleExpanded_ = false;
};

}  // namespace lanternwick
