#pragma once

// The Disk section: the last scan's leftovers by category under the worth
// and freed panels, the selection bar that leads into the cleanup sheet,
// and "Scan again". Showing it with no report and no scan starts one; a
// cleanup that ends opens the sheet on its results.
//
// For the screen kit it opens its sheets (`sheet=cleanup`, `sheet=recent`).

#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Disk/DiskScreenPresenter.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Screens/Disk/CleanupSheet.hpp"

#include <QPointer>
#include <QWidget>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QScrollArea;
class QStackedLayout;

namespace lanternwick {

class CategoryCard;
class RecentlyCleanedSheet;
class RefreshButton;
class StudioActionBar;
class StudioButton;
class StudioPage;

#ifdef LW_DEMO
class DiskScreen final : public QWidget, public DemoControls {
#else
class DiskScreen final : public QWidget {
#endif
  Q_OBJECT
 public:
  // What the screen uses beside the disk area: the desktop, and the two
  // actions that need the rule pack and the settings.
  struct Inputs {
    Desktop& desktop;
    // A scan with the current pack and settings; refused while one runs.
    std::function<QFuture<void>()> scan;
    CleanupSheet::CleanSelected cleanSelected;
  };

  DiskScreen(DiskArea& disk, Inputs inputs, QWidget* parent = nullptr);

  const DiskScreenLook& look() const { return look_; }
  std::vector<CategoryCard*> cards() const;
  StudioActionBar* actionBar() const { return bar_; }
  StudioButton* reviewButton() const { return review_; }
  StudioButton* clearButton() const { return clear_; }
  RefreshButton* scanButton() const { return scan_; }
  StudioPage* page() const { return page_; }
  // The cleanup sheet while it is open.
  CleanupSheet* cleanupSheet() const;
  // Opens the cleanup sheet (or brings the open one forward).
  CleanupSheet* openCleanupSheet();
  RecentlyCleanedSheet* openRecentlyCleaned();
  StudioButton* recentButton() const { return recent_; }

#ifdef LW_DEMO
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void rebuildReport();
  void rebuildBar();

  DiskArea& disk_;
  Inputs inputs_;
  DiskScreenLook look_;
  StudioPage* page_ = nullptr;
  RefreshButton* scan_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* cards_ = nullptr;
  StudioActionBar* bar_ = nullptr;
  StudioButton* clear_ = nullptr;
  StudioButton* review_ = nullptr;
  QPointer<CleanupSheet> sheet_;
  QPointer<RecentlyCleanedSheet> recentSheet_;
  StudioButton* recent_ = nullptr;
  bool hadResults_ = false;
};

}  // namespace lanternwick
