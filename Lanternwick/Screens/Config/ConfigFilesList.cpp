/*
 * Shows the config files as sections of rows, in three nested widgets: the list, a section and a
 * row. A change of the report, the pack or the search text makes the list present everything anew,
 * and nothing is touched when the result equals what is already shown. Otherwise the new data goes
 * down level by level, with keyed lists updating the widgets whose key is still there and making
 * new ones for new keys. The other way, a row's button calls the actions object that was handed
 * down through the constructors.
 */
#include "Lanternwick/Screens/Config/ConfigFilesList.hpp"

#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QBoxLayout>

namespace lanternwick {
namespace {

constexpr int sectionSpacing = 22;

}  // namespace

ConfigFilesList::ConfigFilesList(ConfigArea& config, ConfigActions& actions, QWidget* parent)
    : QWidget(parent), config_(config), actions_(actions) {
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(sectionSpacing);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Sections are keyed by tool, so a search that narrows a tool's files updates its section in
  // place. The list has to exist before the first refresh, which shows its sections through it.
  sections_ = std::make_unique<KeyedList<ConfigFileSection, std::string, ConfigFileSectionView>>(
      stack_, KeyedList<ConfigFileSection, std::string, ConfigFileSectionView>::Parts{
                  .key = [](const ConfigFileSection& section) { return section.toolID; },
                  .make = [this](const ConfigFileSection& section,
                                 std::size_t) { return new ConfigFileSectionView(actions_, section, this); },
                  .update = [](ConfigFileSectionView& view, const ConfigFileSection& section,
                               std::size_t) { view.setSection(section); },
              });
  refresh();
  onChange(config_, {ConfigArea::Field::report, ConfigArea::Field::pack}, this, [this] { refresh(); });
}

// Typing that leaves the text the same costs no new presentation.
void ConfigFilesList::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  refresh();
}

bool ConfigFilesList::showsEmptyState() const { return empty_ != nullptr; }

std::vector<ConfigFileSectionView*> ConfigFilesList::sections() const { return sections_->widgets(); }

void ConfigFilesList::refresh() {
  ConfigFilesLook look =
      presentConfigFiles(config_.report(), config_.pack(), search_.toStdString(), config_.context().home,
                         [this](std::string_view id) { return config_.toolName(id); });
  // The flag is needed for the first run: a first result equal to a default-made look would
  // otherwise return here, before the empty state could be built.
  if (filled_ && look == look_) return;
  filled_ = true;
  // Compared before the old look is overwritten on the next line.
  const bool emptyTextsChanged = look.emptyTitle != look_.emptyTitle || look.emptyMessage != look_.emptyMessage;
  look_ = std::move(look);

  // The empty state goes before the sections are shown, so it is never
  // among them in the layout.
  if (empty_ && (emptyTextsChanged || !look_.sections.empty())) {
    delete empty_;
    // Cleared at once, since showsEmptyState and the check below both go by this pointer.
    empty_ = nullptr;
  }
  sections_->show(look_.sections);
  // At most one empty state stands at a time: this is skipped when the previous one was kept.
  if (look_.sections.empty() && !empty_) {
    empty_ = new StudioEmptyState("doc.questionmark", QString::fromStdString(look_.emptyTitle),
                                  QString::fromStdString(look_.emptyMessage));
    empty_->setMinimumHeight(emptyStateHeight);
    stack_->addWidget(empty_);
  }
  // The vertical size policy is fixed, so the height follows the size hint and the parent layout
  // has to be told that it may have changed.
  updateGeometry();
}

// Builds the section's frame with an empty count and no rows, then lets setSection fill both. The
// title is written here alone, while later updates renew the count and the rows.
ConfigFileSectionView::ConfigFileSectionView(ConfigActions& actions, const ConfigFileSection& section, QWidget* parent)
    : QWidget(parent), actions_(actions) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  count_ = new StudioText(QString(), Studio::mono(12, StudioWeight::regular), Studio::ink2);
  stack->addWidget(new CardSectionHeader(QString::fromStdString(section.title), std::nullopt, count_));
  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  // Rows are keyed by path, which a row's open button relies on, as it keeps the path it was made
  // with.
  rows_ = std::make_unique<KeyedList<ConfigFileRow, std::string, ConfigFileRowView>>(
      rowsLayout, KeyedList<ConfigFileRow, std::string, ConfigFileRowView>::Parts{
                      .key = [](const ConfigFileRow& row) { return row.path; },
                      .make =
                          [this](const ConfigFileRow& row, std::size_t index) {
                            auto* view = new ConfigFileRowView(actions_, row);
                            // The line stands above every row but the first, which puts lines
                            // between rows and none at the card's top.
                            view->setLineAbove(index > 0);
                            return view;
                          },
                      .update =
                          [](ConfigFileRowView& view, const ConfigFileRow& row, std::size_t index) {
                            view.setRow(row);
                            // Set again on update because a kept row can move: when the first row
                            // is filtered out, the second gets index 0 and has to lose its line.
                            view.setLineAbove(index > 0);
                          },
                  });
  stack->addWidget(new StudioCard(rows, 16, 0));
  // Comes last because it writes to both the count and the row list made above.
  setSection(section);
}

void ConfigFileSectionView::setSection(const ConfigFileSection& section) {
  section_ = section;
  count_->setText(QString::fromStdString(section_.countText));
  rows_->show(section_.rows);
}

std::vector<ConfigFileRowView*> ConfigFileSectionView::rows() const { return rows_->widgets(); }

QString ConfigFileSectionView::countText() const { return count_->text(); }

// Lays out the line above, the symbol, the two texts and the button, and ends with setRow, which
// also gives the row its accessible name.
ConfigFileRowView::ConfigFileRowView(ConfigActions& actions, const ConfigFileRow& row, QWidget* parent)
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
  path_ =
      middleElidedText(QString::fromStdString(row_.shownPath), Studio::mono(12, StudioWeight::regular), Studio::ink);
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
                             [&actions, path](const QString&, int) { actions.openInEditor(path, 1); });
  open_->setAccessibleName(QString::fromStdString(row_.openName));
  line->addWidget(open_, 0, Qt::AlignVCenter);
  stack->addLayout(line);
  setRow(row);
}

// Renews what may differ while the path stays the same. The button is left alone, including its
// accessible name.
void ConfigFileRowView::setRow(const ConfigFileRow& row) {
  row_ = row;
  symbol_->setSymbol(QString::fromStdString(row_.symbol));
  path_->setText(QString::fromStdString(row_.shownPath));
  applicability_->setText(QString::fromStdString(row_.applicability));
  // Read as one element: what the file is and what it is to the tools.
  setAccessibleName(QString::fromStdString(row_.shownPath + ", " + row_.applicability));
}

void ConfigFileRowView::setLineAbove(bool line) { line_->setVisible(line); }

// Asks whether the line itself was hidden, not whether it is on screen; isVisible would also be
// false while a parent is not yet shown.
bool ConfigFileRowView::lineAbove() const { return !line_->isHidden(); }

QString ConfigFileRowView::applicabilityText() const { return applicability_->text(); }

}  // namespace lanternwick
