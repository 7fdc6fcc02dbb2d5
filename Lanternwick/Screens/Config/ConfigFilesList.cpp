#include "Lanternwick/Screens/Config/ConfigFilesList.hpp"

#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"

#include <QBoxLayout>

namespace lanternwick {
namespace {

constexpr int sectionSpacing = 22;

// Brings a list of widgets kept by id in line with `ids`: a kept widget is
// updated, a new id gets a new widget, a gone id's widget is deleted, and the
// layout is refilled in the new order. Returns the widgets in that order.
template <typename View, typename Make, typename Update>
std::vector<View*> keepByID(std::map<std::string, View*>& kept, QVBoxLayout* layout,
                            const std::vector<std::string>& ids, Make make, Update update) {
  std::map<std::string, View*> next;
  std::vector<View*> order;
  for (std::size_t index = 0; index < ids.size(); ++index) {
    if (next.contains(ids[index])) continue;
    View* view = nullptr;
    if (auto found = kept.find(ids[index]); found != kept.end()) {
      view = found->second;
      kept.erase(found);
      update(view, index);
    } else {
      view = make(index);
    }
    next.emplace(ids[index], view);
    order.push_back(view);
  }
  for (auto& [id, view] : kept) delete view;
  kept = std::move(next);
  for (View* view : order) layout->removeWidget(view);
  for (View* view : order) layout->addWidget(view);
  return order;
}

}  // namespace

ConfigFilesList::ConfigFilesList(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(sectionSpacing);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refresh();
  connect(&model_, &Area::changed, this, [this](Field field) {
    if (field == Field::report || field == Field::pack) refresh();
  });
}

void ConfigFilesList::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  refresh();
}

bool ConfigFilesList::showsEmptyState() const { return empty_ != nullptr; }

std::vector<ConfigFileSectionView*> ConfigFilesList::sections() const { return order_; }

void ConfigFilesList::refresh() {
  ConfigFilesLook look =
      presentConfigFiles(model_.report(), model_.pack(), search_.toStdString(), model_.home(),
                         [this](std::string_view id) { return model_.toolName(id); });
  if (filled_ && look == look_) return;
  filled_ = true;
  const bool emptyTextsChanged = look.emptyTitle != look_.emptyTitle || look.emptyMessage != look_.emptyMessage;
  look_ = std::move(look);

  if (look_.sections.empty()) {
    if (empty_ && emptyTextsChanged) {
      delete empty_;
      empty_ = nullptr;
    }
    if (!empty_) {
      empty_ = new StudioEmptyState("doc.questionmark", QString::fromStdString(look_.emptyTitle),
                                    QString::fromStdString(look_.emptyMessage));
      empty_->setMinimumHeight(emptyStateHeight);
      stack_->insertWidget(0, empty_);
    }
  } else {
    delete empty_;
    empty_ = nullptr;
  }

  std::vector<std::string> ids;
  for (const ConfigFileSection& section : look_.sections) ids.push_back(section.toolID);
  order_ = keepByID(
      sections_, stack_, ids,
      [this](std::size_t index) { return new ConfigFileSectionView(model_, look_.sections[index], this); },
      [this](ConfigFileSectionView* view, std::size_t index) { view->setSection(look_.sections[index]); });
  updateGeometry();
}

ConfigFileSectionView::ConfigFileSectionView(AppModel& model, const ConfigFileSection& section, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  count_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::ink2);
  stack->addWidget(new CardSectionHeader(QString::fromStdString(section.title), std::nullopt, count_));
  auto* rows = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  stack->addWidget(new StudioCard(rows, 16, 0));
  setSection(section);
}

void ConfigFileSectionView::setSection(const ConfigFileSection& section) {
  section_ = section;
  count_->setText(QString::fromStdString(section_.countText));
  std::vector<std::string> paths;
  for (const ConfigFileRow& row : section_.rows) paths.push_back(row.path);
  order_ = keepByID(
      rows_, rowsLayout_, paths,
      [this](std::size_t index) { return new ConfigFileRowView(model_, section_.rows[index]); },
      [this](ConfigFileRowView* view, std::size_t index) { view->setRow(section_.rows[index]); });
  for (std::size_t index = 0; index < order_.size(); ++index) order_[index]->setLineAbove(index > 0);
}

QString ConfigFileSectionView::countText() const { return count_->text(); }

ConfigFileRowView::ConfigFileRowView(AppModel& model, const ConfigFileRow& row, QWidget* parent)
    : QWidget(parent), row_(row) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  line_ = new Hairline;
  stack->addWidget(line_);

  auto* line = new QHBoxLayout;
  line->setContentsMargins(18, 11, 18, 11);
  line->setSpacing(12);
  symbol_ = new SymbolView(QString::fromStdString(row_.symbol), Studio::ink2, {22, 22}, 15, StudioWeight::regular);
  line->addWidget(symbol_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  path_ = middleElidedText(QString::fromStdString(row_.shownPath), Studio::mono(12, StudioWeight::regular),
                               Studio::ink);
  texts->addWidget(path_);
  applicability_ =
      new StudioText(QString::fromStdString(row_.applicability), Studio::font(12, StudioWeight::regular), Studio::ink2);
  texts->addWidget(applicability_);
  line->addLayout(texts, 1);
  line->addSpacing(12);
  // The path of the row, not of the button's making: a kept row shows the
  // same file for its whole life, since rows are kept by path.
  const std::string path = row_.path;
  open_ = makeOpenFileButton(QString::fromStdString(row_.path), 1, QString::fromStdString(row_.shownPath),
                             [&model, path](const QString&, int) { model.openInEditor(path, 1); });
  line->addWidget(open_, 0, Qt::AlignVCenter);
  stack->addLayout(line);
  setRow(row);
}

void ConfigFileRowView::setRow(const ConfigFileRow& row) {
  row_ = row;
  symbol_->setSymbol(QString::fromStdString(row_.symbol));
  path_->setText(QString::fromStdString(row_.shownPath));
  applicability_->setText(QString::fromStdString(row_.applicability));
  // Read as one element: what the file is and what it is to the tools.
  setAccessibleName(QString::fromStdString(row_.shownPath + ", " + row_.applicability));
}

void ConfigFileRowView::setLineAbove(bool line) { line_->setVisible(line); }

bool ConfigFileRowView::lineAbove() const { return !line_->isHidden(); }

QString ConfigFileRowView::applicabilityText() const { return applicability_->text(); }

}  // namespace lanternwick
