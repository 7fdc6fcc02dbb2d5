#pragma once

// One saved version in the History screen's timeline: the time it was saved,
// a dot on the timeline, and a card with the tool's mark, the path, the
// reason, the added and removed counts once the diff is in, and a chevron.
// Open, the card shows the diff against the version before and the restore,
// open and reveal actions. The row never loads its diff itself: the History
// screen asks the config area for it and hands it in (`setDiff`).

#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Screens/Config/HistoryView.hpp"
#include "LanternwickKit/Config/ConfigHistory.hpp"
#include "LanternwickKit/Config/LineDiff.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace lanternwick {

class ConfigArea;
class DiffView;
class StudioCard;
class StudioDialog;
class StudioText;

class HistoryRow final : public QWidget {
  Q_OBJECT
 public:
  // `onExpandedChange` is asked to open or close the row; the open state
  // lives with the caller, which answers through `setExpanded`.
  HistoryRow(ConfigArea& config, const HistoryView::Inputs& inputs, ConfigHistory::Version version, bool isLast,
             bool expanded, std::function<void(bool)> onExpandedChange, QWidget* parent = nullptr);

  const ConfigHistory::Version& version() const { return version_; }
  bool isLast() const { return isLast_; }
  void setLast(bool isLast);
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Updates the version shown (its id stays the row's).
  void setVersion(ConfigHistory::Version version);
  // The row's standing beside the other versions (`presentHistoryRow`), and
  // what shows the first saved copies the list hides.
  void setLook(HistoryRowLook look, std::function<void()> showFirstSaved);
  QString hiddenPreviousText() const;
  QAbstractButton* showFirstSavedButton() const { return showFirstSavedButton_; }

  // The diff against the version before; none while it loads.
  const std::optional<std::vector<LineDiff::Entry>>& diff() const { return diff_; }
  void setDiff(std::vector<LineDiff::Entry> diff);

  // What the open row shows, for tests: the diff, a spinner, or a sentence.
  DiffView* diffView() const;
  bool showsSpinner() const;
  QString emptyText() const;
  QString countsText() const;  // "+1 −2", empty while none
  QString pathText() const;
  QString pathShown() const;  // as drawn: cut in the middle when the row is narrow
  QString timeText() const;
  QAbstractButton* header() const { return header_; }
  QAbstractButton* restoreButton() const { return restoreButton_; }
  QAbstractButton* openButton() const { return openButton_; }
  QAbstractButton* revealButton() const { return revealButton_; }
  // The restore confirmation while it is shown.
  StudioDialog* confirmation() const { return confirmation_; }
  void confirmRestore();

  // The timeline line's height in this row (22 on the last row).
  int timelineHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The reason beside the path where the path keeps some room, else under it.
  void placeReason();
  void showHeader();
  void showBody();

  ConfigArea& config_;
  HistoryView::Inputs inputs_;
  ConfigHistory::Version version_;
  bool isLast_;
  bool expanded_;
  bool hovering_ = false;
  std::function<void(bool)> onExpandedChange_;
  HistoryRowLook look_;
  std::function<void()> showFirstSaved_;
  std::optional<std::vector<LineDiff::Entry>> diff_;

  StudioText* time_ = nullptr;
  StudioCard* card_ = nullptr;
  QAbstractButton* header_ = nullptr;
  StudioText* path_ = nullptr;
  QWidget* reasonHolder_ = nullptr;
  QHBoxLayout* pathLine_ = nullptr;
  QHBoxLayout* reasonLine_ = nullptr;
  bool reasonBelow_ = false;
  // The chips beside the path: "Current" when it is, and the reason.
  std::vector<QWidget*> chips_;
  StudioText* added_ = nullptr;
  StudioText* removed_ = nullptr;
  QWidget* chevron_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* diffArea_ = nullptr;
  QWidget* diffContent_ = nullptr;
  QAbstractButton* restoreButton_ = nullptr;
  QAbstractButton* openButton_ = nullptr;
  QAbstractButton* revealButton_ = nullptr;
  QWidget* hiddenPrevious_ = nullptr;
  StudioText* hiddenPreviousText_ = nullptr;
  QAbstractButton* showFirstSavedButton_ = nullptr;
  StudioDialog* confirmation_ = nullptr;
};

}  // namespace lanternwick
