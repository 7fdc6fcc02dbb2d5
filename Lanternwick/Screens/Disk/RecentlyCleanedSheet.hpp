#pragma once

// The recently-cleaned list, window-modal on the main window: each entry
// with where it is now (as the model reads it from the Trash: when the sheet
// opens, when the log changes, when the window comes forward and every 2 s
// while shown), and Put Back for what is still in the Trash, through the
// model. Return or Done closes it.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioSheet.hpp"
#include "Lanternwick/Model/Disk/DiskArea.hpp"
#include "Lanternwick/Model/Disk/RecentlyCleanedPresenter.hpp"

#include <memory>

class QVBoxLayout;

namespace lanternwick {

class FittingScrollArea;
class StudioButton;
class StudioText;

class RecentlyCleanedRow final : public QWidget {
  Q_OBJECT
 public:
  RecentlyCleanedRow(DiskArea& disk, RecentlyCleaned::Entry entry, QWidget* parent = nullptr);

  void setEntry(RecentlyCleaned::Entry entry);
  // Draws the entry with the state the model read last.
  void refresh();
  void putBack();

  const RecentlyCleanedRowLook& look() const { return look_; }
  const std::optional<std::string>& problem() const { return problem_; }
  bool working() const { return working_; }
  StudioButton* putBackButton() const { return button_; }

 private:
  DiskArea& disk_;
  RecentlyCleaned::Entry entry_;
  RecentlyCleanedRowLook look_;
  bool working_ = false;
  std::optional<std::string> problem_;
  StudioText* details_ = nullptr;
  StudioText* problemText_ = nullptr;
  StudioButton* button_ = nullptr;
  QWidget* spinner_ = nullptr;
};

class RecentlyCleanedSheet final : public StudioSheet {
  Q_OBJECT
 public:
  explicit RecentlyCleanedSheet(DiskArea& disk, QWidget* parent = nullptr);
  ~RecentlyCleanedSheet() override;

  // The rows shown, in the log's order.
  std::vector<RecentlyCleanedRow*> rows() const;
  bool showsEmptyText() const;
  // Asks the model to read every entry's state from the disk again.
  void refreshStates();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();

  DiskArea& disk_;
  std::unique_ptr<KeyedList<RecentlyCleaned::Entry, std::string, RecentlyCleanedRow>> rows_;
  StudioText* empty_ = nullptr;
  FittingScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  bool shown_ = false;
};

}  // namespace lanternwick
