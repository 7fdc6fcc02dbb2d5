#pragma once

// The records git still keeps of worktrees whose folders are gone: a card
// that says how many there are and in how many repositories, unfolds to list
// them, and offers "Clean up", which has the model prune them. A record on a
// disk that comes and goes shows as kept; with only such records there is
// nothing to clean up.

#include "Lanternwick/Model/Worktrees/StaleWorktreesPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace lanternwick {

class StudioButton;
class StudioSpinner;
class StudioText;
class SymbolView;

class StaleWorktreesCard final : public QWidget {
  Q_OBJECT
 public:
  // Has git forget the stale records (then scans again).
  using Prune = std::function<QFuture<void>()>;

  // `fstab` is the text of /etc/fstab as the worktree scan read it.
  StaleWorktreesCard(WorktreesArea& worktrees, Prune prune, std::vector<StaleWorktree> records, std::string fstab,
                     bool expanded = false, QWidget* parent = nullptr);

  const StaleWorktreesLook& look() const { return look_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  StudioButton* cleanUpButton() const { return cleanUp_; }
  QAbstractButton* foldButton() const { return fold_; }
  // The record rows' widgets, while unfolded.
  std::vector<QWidget*> rows() const;

 signals:
  void expandedChanged(bool expanded);

 private:
  void refresh();

  WorktreesArea& worktrees_;
  Prune prune_;
  std::vector<StaleWorktree> records_;
  std::string fstab_;
  StaleWorktreesLook look_;
  bool expanded_ = false;
  QAbstractButton* fold_ = nullptr;
  SymbolView* chevron_ = nullptr;
  StudioText* title_ = nullptr;
  StudioText* subtitle_ = nullptr;
  StudioButton* cleanUp_ = nullptr;
  StudioSpinner* spinner_ = nullptr;
  QWidget* rowsHolder_ = nullptr;
};

}  // namespace lanternwick
