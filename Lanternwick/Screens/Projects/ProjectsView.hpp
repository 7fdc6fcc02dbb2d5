#pragma once

// The Projects screen: one row per project the model knows, each summing up
// what goes on in it, a search over the projects' folders, and, once a row
// is opened, that project's page in place of the list. The screen starts
// with no project open and an empty search; the rows are kept by root, so
// hover and the scroll position survive the model's changes, and an open
// project that leaves the model's list comes back when it returns.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"
#include "Lanternwick/Screens/Projects/ProjectDetail.hpp"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef LW_DEMO
#include "Lanternwick/Screens/DemoControls.hpp"
#endif

class QScrollArea;
class QStackedWidget;

namespace lanternwick {

class ProjectRow;
class SearchField;
class StudioEmptyState;
class StudioPage;

#ifdef LW_DEMO
class ProjectsView final : public QWidget, public DemoControls {
#else
class ProjectsView final : public QWidget {
#endif
  Q_OBJECT
 public:
  explicit ProjectsView(AppModel& model, QWidget* parent = nullptr);

#ifdef LW_DEMO
  // The screen kit's keys: search=<text> and open=<root> (a root the model
  // lists).
  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;
#endif

  void setSearch(const QString& text);
  QString search() const { return search_; }
  void openProject(const std::string& root);
  // Back to the list, the search as it was.
  void showList();
  const std::optional<std::string>& openRoot() const { return openRoot_; }

  const ProjectsListLook& look() const { return look_; }
  StudioPage* listPage() const { return listPage_; }
  SearchField* searchField() const { return searchField_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The open project's page while it shows, else null.
  ProjectDetail* detail() const { return detail_; }
  // The rows as listed, in order.
  std::vector<ProjectRow*> rows() const { return rows_->widgets(); }
  bool showsLoading() const;
  bool showsNoProjects() const;
  bool showsNoMatches() const;

 private:
  void refresh();
  void refreshRows();
  void refreshDetail();

  AppModel& model_;
  std::optional<std::string> openRoot_;
  QString search_;
  std::vector<ProjectActivity> projects_;
  ProjectsListLook look_;

  QStackedWidget* pages_ = nullptr;  // the list page, then the open project's
  StudioPage* listPage_ = nullptr;
  SearchField* searchField_ = nullptr;
  QStackedWidget* body_ = nullptr;  // loading, no projects, the list
  QScrollArea* scroll_ = nullptr;
  QWidget* rowsHolder_ = nullptr;
  StudioEmptyState* noMatches_ = nullptr;
  std::unique_ptr<KeyedList<ProjectActivity, std::string, ProjectRow>> rows_;
  QPointer<ProjectDetail> detail_;
};

}  // namespace lanternwick
