#include "Lanternwick/Screens/Disk/CleanupSheet.hpp"

#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Disk/CleanupProgressView.hpp"
#include "Lanternwick/Screens/Disk/CleanupResultsView.hpp"
#include "Lanternwick/Screens/Disk/CleanupReviewView.hpp"
#include "Lanternwick/Screens/Disk/SheetHeight.hpp"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

namespace lanternwick {

CleanupSheet::CleanupSheet(DiskArea& disk, Desktop& desktop, CleanSelected cleanSelected, QWidget* parent)
    : StudioSheet(QString(), 560, parent), disk_(disk), desktop_(desktop), cleanSelected_(std::move(cleanSelected)) {
  // Each stage brings its own heading and buttons.
  setWindowTitle("Clean Up");
  followModel();
  onChange(disk_, {DiskArea::Field::cleanupResults, DiskArea::Field::isCleaning}, this, [this] { followModel(); });
}

void CleanupSheet::followModel() {
  const Stage next = disk_.cleanupResults() ? Stage::results : disk_.isCleaning() ? Stage::progress : Stage::review;
  if (content_ && next == stage_) return;
  showStage(next);
}

void CleanupSheet::showStage(Stage stage) {
  stage_ = stage;
  if (content_) {
    body()->removeWidget(content_);
    content_->deleteLater();
    content_->hide();
  }
  switch (stage) {
    case Stage::review: {
      auto* review = new CleanupReviewView(disk_, desktop_, this);
      connect(review, &CleanupReviewView::cancelled, this, &CleanupSheet::reject);
      connect(review, &CleanupReviewView::cleanUpRequested, this, [this](std::set<std::string> confirmed) {
        // The model moves the work off the GUI thread; the sheet follows its state.
        cleanSelected_(confirmed);
      });
      content_ = review;
      break;
    }
    case Stage::progress: content_ = new CleanupProgressView(disk_, this); break;
    case Stage::results: {
      auto* results = new CleanupResultsView(*disk_.cleanupResults(), this);
      connect(results, &CleanupResultsView::doneRequested, this, &CleanupSheet::done);
      content_ = results;
      break;
    }
  }
  // The review and the progress at least 320 high in all, so the sheet keeps
  // its height from one to the other; the results fit their text, with no
  // room left under it. An explicit minimum on the sheet itself would stop
  // its layout from growing it to fit a longer stage.
  if (stage_ != Stage::results) content_->setMinimumHeight(320 - 2 * margin);
  body()->addWidget(content_);
  adjustSize();
}

CleanupReviewView* CleanupSheet::review() const { return qobject_cast<CleanupReviewView*>(content_); }
CleanupProgressView* CleanupSheet::progress() const { return qobject_cast<CleanupProgressView*>(content_); }
CleanupResultsView* CleanupSheet::results() const { return qobject_cast<CleanupResultsView*>(content_); }

void CleanupSheet::done() {
  disk_.setCleanupResults(std::nullopt);
  disk_.setCleanupItems({});
  disk_.setCleanupOutcomes({});
  accept();
}

void CleanupSheet::reject() {
  if (disk_.isCleaning()) return;
  StudioSheet::reject();
}

void CleanupSheet::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    if (stage_ == Stage::progress) {
      disk_.stopCleanup();
    } else {
      reject();
    }
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Only Done answers Return: a review never starts a cleanup by a stray key.
    if (stage_ == Stage::results) done();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CleanupSheet::closeEvent(QCloseEvent* event) {
  if (disk_.isCleaning()) {
    event->ignore();
    return;
  }
  StudioSheet::closeEvent(event);
}

bool CleanupSheet::event(QEvent* event) {
  const bool handled = StudioSheet::event(event);
  followContentHeight(*this, *event);
  return handled;
}

}  // namespace lanternwick
