/*
 * Keeps two stacks in step with the model: body_ switches between loading, no projects and the
 * list, while pages_ switches between that list page and an open project's page. A search edit or
 * a change in the config, sessions, servers, worktrees or disk area runs refresh(), which takes
 * the activity anew, lets the presenter decide the look, then updates rows and detail. Opening or
 * closing a project runs only refreshDetail(). What is open is held as a root, not a pointer, so
 * it can be looked up again in each new projects_.
 */
#include "Lanternwick/Screens/Projects/ProjectsView.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioLoading.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Screens/Projects/ProjectDetail.hpp"
#include "Lanternwick/Screens/Projects/ProjectRow.hpp"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lanternwick {
namespace {

// Places in body_; the constructor must insert its widgets in this same order.
enum BodyIndex { loadingIndex, noProjectsIndex, listIndex };

// Rows come in one after another, up to the ninth; later ones with it.
double appearDelay(std::size_t index) { return static_cast<double>(std::min<std::size_t>(index, 8)) * 0.03; }

}  // namespace

ProjectsView::ProjectsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::projects)));

  searchField_ = new SearchField(QStringLiteral("Find a project"), QString(), 240, QStringLiteral("Ctrl+F"), true);
  connect(searchField_, &SearchField::textChanged, this, [this](const QString& text) {
    search_ = text;
    refresh();
  });

  auto* column = new QWidget;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  rowsHolder_ = new QWidget(column);
  auto* rows = new QVBoxLayout(rowsHolder_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(10);
  rows_ = std::make_unique<KeyedList<ProjectActivity, std::string, ProjectRow>>(
      rows, KeyedList<ProjectActivity, std::string, ProjectRow>::Parts{
                .key = [](const ProjectActivity& project) { return project.root; },
                .make =
                    [this](const ProjectActivity& project, std::size_t index) {
                      // The click keeps its own copy of the root, because the list this project
                      // comes from is replaced on each refresh.
                      auto* row =
                          new ProjectRow(model_.home(), project, [this, root = project.root] { openProject(root); });
                      // Only a newly made row is animated, an updated one is not. Row 0 gets a
                      // delay of 0, row 3 gets 0.09, and row 8 and those after it get 0.24.
                      appear(row, appearDelay(index));
                      return row;
                    },
                .update = [](ProjectRow& row, const ProjectActivity& project, std::size_t) { row.setProject(project); },
                // A row's times read the model's clock.
                .updateEqualRows = true,
            });
  stack->addWidget(rowsHolder_);
  noMatches_ = new StudioEmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("No matches"),
                                    QStringLiteral("Try a different name."), column);
  noMatches_->setMinimumHeight(240);
  stack->addWidget(noMatches_);
  stack->addStretch(1);
  // A Minimum height lets a block grow but not shrink below its hint, so a long list scrolls
  // instead of squeezing its rows. The cast gives both entries the one type a braced list needs.
  for (QWidget* block : {rowsHolder_, static_cast<QWidget*>(noMatches_)})
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  scroll_ = pageScrollArea(new StudioColumn(column, 20, 36));

  body_ = new QStackedWidget;
  body_->insertWidget(loadingIndex, new StudioLoading(QStringLiteral("Finding your projects…")));
  body_->insertWidget(noProjectsIndex,
                      new StudioEmptyState(QStringLiteral("folder"), QStringLiteral("No projects yet"),
                                           QStringLiteral("Add the folders where your projects live in Settings.")));
  body_->insertWidget(listIndex, scroll_);

  listPage_ = new StudioPage(QStringLiteral("Projects"), QString(), body_, searchField_);
  pages_ = new QStackedWidget;
  pages_->addWidget(listPage_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_);

  // Comes after all widgets exist, since refresh() touches the header, both stacks and the rows,
  // and it fills the screen without waiting for a first change.
  refresh();
  onChange(model_.config(), {ConfigArea::Field::report, ConfigArea::Field::pack}, this, [this] { refresh(); });
  onChange(model_.sessions(), {SessionsArea::Field::liveSessions, SessionsArea::Field::transcriptSummaries}, this,
           [this] { refresh(); });
  onChange(model_.servers(), {ServersArea::Field::servers}, this, [this] { refresh(); });
  onChange(model_.worktrees(), {WorktreesArea::Field::worktrees}, this, [this] { refresh(); });
  onChange(model_.disk(), {DiskArea::Field::diskReport}, this, [this] { refresh(); });
}

// Goes through the field so that its text and search_ agree; the textChanged handler above does
// the rest.
void ProjectsView::setSearch(const QString& text) { searchField_->setText(text); }

// A root the model does not list leaves the list page up, but it is remembered, and its page opens
// on the first refresh that finds it.
void ProjectsView::openProject(const std::string& root) {
  openRoot_ = root;
  refreshDetail();
}

void ProjectsView::showList() {
  openRoot_.reset();
  refreshDetail();
}

void ProjectsView::refresh() {
  // Must come first: the look and refreshDetail() below both read projects_.
  projects_ = model_.projectActivity();
  look_ = presentProjectsList(model_.config().report().has_value(), projects_, search_.toStdString());
  listPage_->header()->setSubtitle(qText(look_.subtitle));
  switch (look_.content) {
    case ProjectsListLook::Content::loading: body_->setCurrentIndex(loadingIndex); break;
    case ProjectsListLook::Content::noProjects: body_->setCurrentIndex(noProjectsIndex); break;
    case ProjectsListLook::Content::list: body_->setCurrentIndex(listIndex); break;
  }
  noMatches_->setVisible(look_.noMatches);
  refreshRows();
  refreshDetail();
}

void ProjectsView::refreshRows() {
  rows_->show(look_.shown);
  // Hidden when empty, so the stack puts no spacing for it above the "No matches" text.
  rowsHolder_->setVisible(!rows_->empty());
}

void ProjectsView::refreshDetail() {
  // Points into projects_, which the next refresh() replaces, so it must not be kept beyond this
  // call.
  const ProjectActivity* open = nullptr;
  if (openRoot_) {
    // Searches all projects rather than the shown ones, so a search that filters out the open
    // project does not close its page.
    auto found = std::find_if(projects_.begin(), projects_.end(), [&](const auto& p) { return p.root == *openRoot_; });
    if (found != projects_.end()) open = &*found;
  }
  if (!open) {
    if (detail_) {
      pages_->removeWidget(detail_);
      // Later, since the back button that may have brought us here is inside it.
      detail_->hide();
      detail_->deleteLater();
      // deleteLater() leaves the page alive until the event loop runs, and the QPointer would
      // point to it until then, so it is cleared by hand.
      detail_ = nullptr;
    }
    pages_->setCurrentWidget(listPage_);
    return;
  }
  // The same project is updated in place, which keeps its page and the state in it; a different
  // root gets a new page below.
  if (detail_ && detail_->project().root == open->root) {
    detail_->setProject(*open);
    return;
  }
  if (detail_) {
    pages_->removeWidget(detail_);
    detail_->hide();
    detail_->deleteLater();
  }
  detail_ = new ProjectDetail(model_, *open, [this] { showList(); });
  pages_->addWidget(detail_);
  pages_->setCurrentWidget(detail_);
}

bool ProjectsView::showsLoading() const { return body_->currentIndex() == loadingIndex; }
bool ProjectsView::showsNoProjects() const { return body_->currentIndex() == noProjectsIndex; }
// The "No matches" text sits inside the list body, so it counts only while that body is in front.
bool ProjectsView::showsNoMatches() const { return body_->currentIndex() == listIndex && look_.noMatches; }

#ifdef LW_DEMO
DemoKeyOutcome ProjectsView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "search") {
    setSearch(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return DemoKeyOutcome::applied();
  }
  if (key == "open") {
    // openProject() would accept an unlisted root and wait for it; here it is refused and the
    // screen stays as it was.
    const bool known = std::any_of(projects_.begin(), projects_.end(), [&](const auto& p) { return p.root == value; });
    if (!known) return DemoKeyOutcome::badValue("The model lists no project with that root.");
    openProject(std::string(value));
    return DemoKeyOutcome::applied();
  }
  return DemoKeyOutcome::unknown();
}
#endif

}  // namespace lanternwick
