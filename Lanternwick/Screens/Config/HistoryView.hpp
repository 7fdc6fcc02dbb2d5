#pragma once

// The History tab: five weeks of activity and the number of files watched,
// a path filter, the tool pills, the first-copies switch, and the saved
// versions as a timeline grouped by day, newest first. The view only reads
// the model's history list. Each row's diff is worked out on a pool of two
// threads the view owns, so hundreds of rows never hold up a check; a diff
// reaches its row only while the row lives, and closing the tab drops the
// diffs still queued.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Config/HistoryScreenPresenter.hpp"
#include "LanternwickKit/Config/LineDiff.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QThreadPool;
class QVBoxLayout;
class QHBoxLayout;

namespace lanternwick {

class AppModel;
class FilterPill;
class FlowLayout;
class HistoryRow;
class Readout;
class SearchField;
class StudioCheckbox;
class Tasks;

class HistoryView final : public QWidget {
  Q_OBJECT
 public:
  // Works out a version's diff off the GUI thread (tests hand in a gated one).
  using DiffLoader =
      std::function<std::vector<LineDiff::Entry>(const ConfigHistory& history, const ConfigHistory::Version& version)>;

  explicit HistoryView(AppModel& model, QWidget* parent = nullptr);
  HistoryView(AppModel& model, DiffLoader loader, QWidget* parent = nullptr);
  ~HistoryView() override;

  const HistoryFilter& filter() const { return filter_; }
  void setSearch(const std::string& search);
  void setTool(std::optional<std::string> tool);
  void setShowFirstSaved(bool show);
  const std::set<std::string>& expandedIDs() const { return expanded_; }
  void setExpanded(const std::string& versionID, bool expanded);

  // What is shown now, for tests and the screen kit.
  const HistoryScreenLook& look() const { return look_; }
  std::vector<HistoryRow*> rows() const;  // in the list's order
  HistoryRow* row(const std::string& versionID) const;
  std::vector<FilterPill*> pills() const { return pills_; }  // "All" first
  SearchField* searchField() const { return search_; }
  StudioCheckbox* firstSavedSwitch() const { return firstSaved_; }
  bool showsEmptyState() const;
  QString filesWatchedText() const;
  QScrollArea* scrollArea() const { return scroll_; }
  QThreadPool& diffPool() const { return *pool_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A day's header (no version) or a version's row of the timeline.
  struct HistoryListEntry {
    std::string id;
    std::string dayTitle;
    std::optional<std::string> fullDate;
    std::optional<ConfigHistory::Version> version;
    bool last = false;
    bool expanded = false;
    bool firstSavedShown = false;
    bool operator==(const HistoryListEntry&) const = default;
  };

  void showVersions();
  void showPills();
  void showDays();
  QWidget* makeDayHeader(const HistoryListEntry& entry);
  void arrangeHeader();
  void loadDiff(HistoryRow* row);

  AppModel& model_;
  DiffLoader loader_;
  HistoryFilter filter_;
  std::set<std::string> expanded_;
  HistoryScreenLook look_;

  std::unique_ptr<QThreadPool> pool_;
  std::unique_ptr<Tasks> tasks_;

  QScrollArea* scroll_ = nullptr;
  QHBoxLayout* headerRow_ = nullptr;
  QWidget* header_ = nullptr;
  std::optional<bool> headerBeside_;
  QWidget* strip_ = nullptr;
  Readout* filesWatched_ = nullptr;
  SearchField* search_ = nullptr;
  FlowLayout* pillRow_ = nullptr;
  std::vector<FilterPill*> pills_;
  StudioCheckbox* firstSaved_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QVBoxLayout* days_ = nullptr;
  std::unique_ptr<KeyedList<HistoryListEntry, std::string>> list_;
};

}  // namespace lanternwick
