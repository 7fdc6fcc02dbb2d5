#pragma once

// The one sheet every cleanup passes through, window-modal on the main
// window. It picks its stage from the model on every change: the results
// while there are any, the progress while cleaning, else the review.
//
// Closing follows the stage: in the review Escape and the close button
// cancel; while cleaning Escape stops the cleanup and nothing closes the
// sheet; with results Escape or the close button close it and keep them
// (the next opening shows them again), and Return or Done clears them.

#include "Lanternwick/DesignSystem/StudioSheet.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QFuture>

#include <functional>
#include <set>
#include <string>

namespace lanternwick {

class CleanupReviewView;
class CleanupProgressView;
class CleanupResultsView;

class CleanupSheet final : public StudioSheet {
  Q_OBJECT
 public:
  enum class Stage { review, progress, results };
  // Cleans the ticked items, the risky ones among them only when confirmed.
  using CleanSelected = std::function<QFuture<void>(const std::set<std::string>& confirmed)>;

  CleanupSheet(DiskArea& disk, Desktop& desktop, CleanSelected cleanSelected, QWidget* parent = nullptr);

  Stage stage() const { return stage_; }
  CleanupReviewView* review() const;
  CleanupProgressView* progress() const;
  CleanupResultsView* results() const;

  // Clears the results, the items and the outcomes, and closes.
  void done();

  void reject() override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void followModel();
  void showStage(Stage stage);

  DiskArea& disk_;
  Desktop& desktop_;
  CleanSelected cleanSelected_;
  Stage stage_ = Stage::review;
  QWidget* content_ = nullptr;
  bool shown_ = false;
};

}  // namespace lanternwick
