#pragma once

// One worktree as a row of its repository's card: the tool that made it, its
// folder name and status chip, its branch with how far it stands from its
// base, the pull request of its branch, when it was last worked in, and an
// "Open" menu that shows the folder, opens a terminal there or copies its
// path. It changes nothing in the model; its menu only asks the desktop.

#include "Lanternwick/Model/Seams.hpp"
#include "Lanternwick/Model/Worktrees/WorktreeRowPresenter.hpp"
#include "Lanternwick/Model/Worktrees/WorktreesArea.hpp"

#include <QWidget>

#include <functional>
#include <string>

namespace lanternwick {

class StudioMenu;

class StudioButton;

class WorktreeRow final : public QWidget {
  Q_OBJECT
 public:
  // Opens a terminal in the folder; a failure is shown by whoever gives it.
  using OpenTerminal = std::function<void(const std::string& folder)>;

  WorktreeRow(WorktreesArea& worktrees, Desktop& desktop, OpenTerminal openTerminal, WorktreeInfo info,
              std::optional<PullRequestLookup> pullRequest, QWidget* parent = nullptr);

  // A newer scan or lookup of the same worktree: the row redraws what
  // changed and stays the same widget.
  void setWorktree(WorktreeInfo info, std::optional<PullRequestLookup> pullRequest);

  const WorktreeInfo& info() const { return info_; }
  const WorktreeRowLook& look() const { return look_; }
  StudioButton* openButton() const { return open_; }
  // The pull request's link, while the row shows one.
  QWidget* pullRequestLink() const { return link_; }

  // The menu's actions.
  void revealFolder();
  void openInTerminal();
  void copyPath();
  // Opens the pull request's page, when the row links to one.
  void openPullRequest();

  // The "Open" menu as it would open now; the caller owns it.
  StudioMenu* makeMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void build();

  WorktreesArea& worktrees_;
  Desktop& desktop_;
  OpenTerminal openTerminal_;
  WorktreeInfo info_;
  WorktreeRowLook look_;
  bool hovering_ = false;
  QWidget* content_ = nullptr;
  StudioButton* open_ = nullptr;
  QWidget* link_ = nullptr;
};

}  // namespace lanternwick
