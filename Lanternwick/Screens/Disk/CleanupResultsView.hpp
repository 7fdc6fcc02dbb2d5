#pragma once

// A finished or stopped cleanup: headline with its mark, what was freed,
// what a stop left alone, the Trash reminder, the problems, and Done.

#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"

#include <QWidget>

namespace lanternwick {

class StudioButton;

class CleanupResultsView final : public QWidget {
  Q_OBJECT
 public:
  explicit CleanupResultsView(const std::vector<CleanupResult>& results, QWidget* parent = nullptr);

  const CleanupResultsLook& look() const { return look_; }
  StudioButton* doneButton() const { return done_; }
  // Every text shown, top to bottom.
  QStringList texts() const;

 signals:
  void doneRequested();

 private:
  CleanupResultsLook look_;
  StudioButton* done_ = nullptr;
};

}  // namespace lanternwick
