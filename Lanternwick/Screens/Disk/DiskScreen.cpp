/*
 * Lays out the disk page and keeps it in step with DiskArea, showing a loading block, an empty
 * state or the scrolled report, one at a time. refresh() turns the model's state into a
 * DiskScreenLook and compares it with the previous one to decide what to replace. A new report
 * goes through rebuildReport() first, which makes the panels and cards anew, while scan progress
 * and selection changes need just refresh(). The buttons call the scan input, change the selection
 * or open a sheet, and the page follows once DiskArea signals the change.
 */
#include "Lanternwick/Screens/Disk/DiskScreen.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/PageShortcut.hpp"
#include "Lanternwick/DesignSystem/RefreshButton.hpp"
#include "Lanternwick/DesignSystem/StudioActionBar.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Model/Section.hpp"
#include "Lanternwick/Screens/Disk/CategoryCard.hpp"
#include "Lanternwick/Screens/Disk/CleanupSheet.hpp"
#include "Lanternwick/Screens/Disk/FreedPanel.hpp"
#include "Lanternwick/Screens/Disk/RecentlyCleanedSheet.hpp"
#include "Lanternwick/Screens/Disk/WorthPanel.hpp"

#include <QBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>

namespace lanternwick {
namespace {}  // namespace

DiskScreen::DiskScreen(DiskArea& disk, Inputs inputs, QWidget* parent)
    : QWidget(parent), disk_(disk), inputs_(std::move(inputs)) {
  setObjectName(QString::fromUtf8(toText(Section::disk)));
  // The look is needed before any widget exists: the scan button, loading block and subtitle below
  // are built from it, and the first refresh() then finds the loading message unchanged and keeps
  // the block.
  look_ = presentDiskScreen(disk_.diskReport(), disk_.isScanningDisk(), disk_.diskProgress(), disk_.isCleaning(),
                            disk_.selectedDiskItems());
  // Results already present when the screen is built count as seen, so they don't open the sheet
  // on the next change.
  hadResults_ = disk_.cleanupResults().has_value();

  scan_ = new RefreshButton("Scan again", look_.scanBusy, true, [this] { return inputs_.scan(); });

  recent_ = new StudioButton("Recently cleaned", {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small});
  recent_->setIcon(symbolIcon("clock.arrow.circlepath", Studio::ink));
  recent_->setToolTip("Everything cleaned in the last 60 days. Put back what's still in the Trash.");
  connect(recent_, &QAbstractButton::clicked, this, [this] { openRecentlyCleaned(); });

  auto* content = new QWidget;
  stack_ = new QStackedLayout(content);
  loading_ = new StudioLoading(qText(look_.loadingMessage), content);
  empty_ = new StudioEmptyState("sparkles", "Nothing to clean up",
                                "No agent worktrees, stale node_modules, old transcripts, or caches worth clearing.",
                                content);
  // The scroll area starts without content; rebuildReport() gives it some once there is a report
  // with items.
  scroll_ = pageScrollArea(nullptr, content);
  stack_->addWidget(loading_);
  stack_->addWidget(empty_);
  stack_->addWidget(scroll_);

  const std::string_view title = sectionTitle(Section::disk);
  // A string_view need not end in a null, so its length is passed along.
  page_ = new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), qText(look_.subtitle),
                         content, nullptr, {recent_, scan_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);

  // The report's widgets go in before refresh() picks the page to show.
  rebuildReport();
  refresh();
  connect(&disk_, &DiskArea::changed, this, [this](DiskArea::Field field) {
    switch (field) {
      case DiskArea::Field::diskReport:
        rebuildReport();
        refresh();
        break;
      case DiskArea::Field::isScanningDisk:
      case DiskArea::Field::diskProgress:
      case DiskArea::Field::isCleaning:
      case DiskArea::Field::diskSelection: refresh(); break;
      case DiskArea::Field::cleanupResults: {
        // A cleanup that has just ended shows its results, sheet open or not.
        const bool has = disk_.cleanupResults().has_value();
        // Opens on the step from no results to some. Results that change while present leave the
        // sheet alone, and clearing them arms this again.
        if (has && !hadResults_) openCleanupSheet();
        hadResults_ = has;
        break;
      }
      default: break;
    }
  });
}

void DiskScreen::showEvent(QShowEvent*) {
  // Showing the page again with a report in hand, even an empty one, doesn't rescan.
  if (!disk_.diskReport() && !disk_.isScanningDisk()) inputs_.scan();
}

std::vector<CategoryCard*> DiskScreen::cards() const {
  if (!cards_) return {};
  // Direct children only, so widgets nested inside a card are not searched.
  const QList<CategoryCard*> found = cards_->findChildren<CategoryCard*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

void DiskScreen::rebuildReport() {
  // takeWidget() hands the old content over instead of letting setWidget() delete it at once.
  // Deleting it later lets a handler inside it, whose click may have led here, return first.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // The old cards die with that content, so the pointer is cleared before the early return;
  // cards() then answers with an empty list.
  cards_ = nullptr;
  if (!disk_.diskReport() || disk_.diskReport()->items.empty()) return;
  const DiskReport& report = *disk_.diskReport();
  auto* column = new QWidget;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  auto* panels = new QWidget(column);
  auto* panelRow = new QHBoxLayout(panels);
  panelRow->setContentsMargins(0, 0, 0, 0);
  panelRow->setSpacing(12);
  panelRow->addWidget(new WorthPanel(disk_, panels), 1);
  panelRow->addWidget(new FreedPanel(disk_, panels));
  appear(panels, 0);
  stack->addWidget(panels);
  cards_ = new QWidget(column);
  auto* cards = new QVBoxLayout(cards_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(16);
  // One maximum is taken over the whole report, so size bars compare across cards and not just
  // within one.
  const std::int64_t largest = largestItemBytes(report);
  for (DiskCategory category : cardCategories(report)) {
    auto* card = new CategoryCard(disk_, inputs_.desktop, category, report.itemsIn(category), largest, cards_);
    appear(card, categoryCardDelay(category));
    cards->addWidget(card);
  }
  stack->addWidget(cards_);
  stack->addStretch(1);
  auto* holder = new StudioColumn(column, 20, 120);
  holder->setAutoFillBackground(false);
  scroll_->setWidget(holder);
}

// Replaces the selection bar, or just removes it when the page isn't showing a report. The bar's
// fade is deleted separately, and the button pointers are cleared with the bar. Deletion waits for
// the event loop because a click on Clear can come back here through DiskArea::changed while that
// button is still emitting.
void DiskScreen::rebuildBar() {
  const bool wanted = look_.content == DiskScreenLook::Content::report;
  if (bar_) {
    bar_->fade()->deleteLater();
    bar_->deleteLater();
    bar_ = nullptr;
    clear_ = nullptr;
    review_ = nullptr;
  }
  if (!wanted) return;
  QList<QWidget*> actions;
  if (look_.showsClear) {
    clear_ = new StudioButton("Clear", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::regular});
    clear_->setAccessibleName("Clear the selection");
    connect(clear_, &QAbstractButton::clicked, this, [this] { disk_.setDiskSelection({}); });
    actions << clear_;
  }
  review_ = new StudioButton("Review\u2026", {StudioButtonStyle::Kind::primary, StudioButtonStyle::Size::regular});
  review_->setIcon(symbolIcon("sparkles", Studio::ground));  // the primary pill's own ink
  review_->setEnabled(look_.reviewEnabled);
  connect(review_, &QAbstractButton::clicked, this, [this] { openCleanupSheet(); });
  // Return belongs to this page and answers only while Review… is enabled.
  new PageShortcut(review_, QKeySequence(Qt::Key_Return), [this] {
    // review_ is read when the key is pressed, so it is the current bar's button, or null when
    // there is no bar.
    if (review_ && review_->isEnabled()) openCleanupSheet();
  });
  actions << review_;
  // Its parent is the viewport and not the scrolled content, so it stays put while the report
  // moves and outlives a rebuilt report.
  bar_ = new StudioActionBar(qText(look_.barSummary), qText(look_.barCaption), actions, scroll_->viewport());
  // A child added to a parent that is already visible stays hidden until shown.
  bar_->show();
  bar_->fade()->show();
}

void DiskScreen::refresh() {
  const DiskScreenLook previous = look_;
  look_ = presentDiskScreen(disk_.diskReport(), disk_.isScanningDisk(), disk_.diskProgress(), disk_.isCleaning(),
                            disk_.selectedDiskItems());
  page_->header()->setSubtitle(qText(look_.subtitle));
  scan_->setBusy(look_.scanBusy);
  switch (look_.content) {
    case DiskScreenLook::Content::loading: {
      if (previous.loadingMessage != look_.loadingMessage) {
        // The loading block has no setter: a new phase is a new block.
        auto* fresh = new StudioLoading(qText(look_.loadingMessage));
        // replaceWidget() returns the old layout item, which is the caller's to delete; the item
        // doesn't own its widget, so the old block goes separately.
        delete stack_->replaceWidget(loading_, fresh);
        loading_->deleteLater();
        loading_ = fresh;
      }
      stack_->setCurrentWidget(loading_);
      break;
    }
    case DiskScreenLook::Content::empty: stack_->setCurrentWidget(empty_); break;
    case DiskScreenLook::Content::report: stack_->setCurrentWidget(scroll_); break;
  }
  // A new text, Clear button or page content needs a new bar; a change in reviewEnabled alone is
  // applied in place. Off the report page bar_ is null, so rebuildBar() is entered each time and
  // returns without building.
  if (!bar_ || previous.barSummary != look_.barSummary || previous.barCaption != look_.barCaption ||
      previous.showsClear != look_.showsClear || previous.content != look_.content) {
    rebuildBar();
  } else if (review_) {
    review_->setEnabled(look_.reviewEnabled);
  }
}

CleanupSheet* DiskScreen::cleanupSheet() const { return sheet_; }

// WA_DeleteOnClose destroys the sheet when it closes and the QPointer then turns null, so the next
// call builds a fresh one, while a call during an open sheet reuses it.
CleanupSheet* DiskScreen::openCleanupSheet() {
  if (!sheet_) {
    sheet_ = new CleanupSheet(disk_, inputs_.desktop, inputs_.cleanSelected, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
  }
  sheet_->open();
  return sheet_;
}

RecentlyCleanedSheet* DiskScreen::openRecentlyCleaned() {
  if (!recentSheet_) {
    recentSheet_ = new RecentlyCleanedSheet(disk_, window());
    recentSheet_->setAttribute(Qt::WA_DeleteOnClose);
  }
  recentSheet_->open();
  return recentSheet_;
}

#ifdef LW_DEMO
// Opens the sheet named by the value and returns it with the outcome; another value is answered
// with the accepted ones.
DemoKeyOutcome DiskScreen::applyDemoKey(std::string_view key, std::string_view value) {
  if (key != "sheet") return DemoKeyOutcome::unknown();
  // The cleanup sheet's stage follows the fixture: results, a running
  // cleanup, or the review.
  if (value == "cleanup") return DemoKeyOutcome::applied(openCleanupSheet(), 300);
  if (value == "recent") return DemoKeyOutcome::applied(openRecentlyCleaned(), 300);
  return DemoKeyOutcome::badValue("the Disk screen's sheets are \"cleanup\" and \"recent\"");
}
#endif

}  // namespace lanternwick
