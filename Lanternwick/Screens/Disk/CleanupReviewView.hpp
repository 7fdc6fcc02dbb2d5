#pragma once

// The review before a cleanup: the ticked items grouped by how each goes,
// a toggle for every risky one, and what Clean Up would do.

#include "Lanternwick/Model/Disk/CleanupPresenters.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Seams.hpp"

#include <QWidget>

#include <set>

namespace lanternwick {

class FittingScrollArea;
class StudioButton;
class StudioCheckbox;
class StudioText;

class CleanupReviewView final : public QWidget {
  Q_OBJECT
 public:
  explicit CleanupReviewView(DiskArea& disk, Desktop& desktop, QWidget* parent = nullptr);

  const std::set<std::string>& confirmedRisky() const { return confirmed_; }
  const CleanupReviewLook& look() const { return look_; }
  QString summaryText() const;
  StudioButton* cleanUpButton() const { return cleanUp_; }
  StudioButton* cancelButton() const { return cancel_; }
  std::vector<StudioCheckbox*> toggles() const { return toggles_; }

 signals:
  void cancelled();
  void cleanUpRequested(std::set<std::string> confirmed);

 private:
  void rebuild();
  void refresh();

  DiskArea& disk_;
  Desktop& desktop_;
  std::set<std::string> confirmed_;
  CleanupReviewLook look_;
  StudioText* summary_ = nullptr;
  QWidget* sections_ = nullptr;
  FittingScrollArea* scroll_ = nullptr;
  std::vector<StudioCheckbox*> toggles_;
  StudioButton* cancel_ = nullptr;
  StudioButton* cleanUp_ = nullptr;
};

}  // namespace lanternwick
