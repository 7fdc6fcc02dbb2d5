#pragma once

// The History tab: five weeks of activity and the number of files watched,
// a path filter, the tool pills, the first-copies switch, and the saved
// versions as a timeline grouped by day, newest first. The view only reads
// the config area's history list. Each row asks the area for its diff; a
// diff reaches its row only while the row lives, and a row that goes, or the
// tab closing, drops the diffs still waiting.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Config/HistoryRowPresenter.hpp"
#include "Lanternwick/Model/Config/HistoryScreenPresenter.hpp"
#include "LanternwickKit/Config/LineDiff.hpp"

#include <QFuture>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace lanternwick {

class Clock;
class ConfigActions;
class ConfigArea;
class Desktop;
class FilterPill;
class FlowLayout;
class HistoryRow;
class Readout;
class SearchField;
class StudioCheckbox;

class HistoryView final : public QWidget {
  Q_OBJECT
 public:
  // What the view and its rows use besides the config area: the actions
  // that restore a version and open it in the editor, the file manager that
  // reveals it, the clock its days count from and the home its paths are
  // shortened against.
  struct Inputs {
    ConfigActions& actions;
    Desktop& desktop;
    const Clock& clock;
    std::string home;
  };

  HistoryView(ConfigArea& config, Inputs inputs, QWidget* parent = nullptr);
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
    HistoryRowLook look;  // a version's
    bool operator==(const HistoryListEntry&) const = default;
  };

  void showVersions();
  void showPills();
  void showDays();
  QWidget* makeDayHeader(const HistoryListEntry& entry);
  void arrangeHeader();
  void loadDiff(HistoryRow* row);
  void dropDiff(const std::string& versionID);

  ConfigArea& config_;
  Inputs inputs_;
  HistoryFilter filter_;
  std::set<std::string> expanded_;
  HistoryScreenLook look_;

  // The diff asked for each row shown, by version id.
  std::map<std::string, QFuture<std::vector<LineDiff::Entry>>> diffs_;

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
