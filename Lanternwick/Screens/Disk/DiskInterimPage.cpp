/*
 * Lays out the Disk page: two panels side by side above a column of category cards, all in one
 * vertical scroll area. The panels are made once and given the model, while the cards are thrown
 * away and remade by rebuildCards whenever the model reports a new disk report. The cards live in
 * a widget of their own, so clearing them leaves the panels alone.
 */
#include "Lanternwick/Screens/Disk/DiskInterimPage.hpp"

#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Disk/DiskCategoryPresenters.hpp"
#include "Lanternwick/Screens/Disk/CategoryCard.hpp"
#include "Lanternwick/Screens/Disk/FreedPanel.hpp"
#include "Lanternwick/Screens/Disk/WorthPanel.hpp"

#include <QBoxLayout>
#include <QScrollArea>

namespace lanternwick {

DiskInterimPage::DiskInterimPage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::disk)));
  auto* column = new QWidget;
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  auto* panels = new QHBoxLayout;
  panels->setSpacing(16);
  panels->addWidget(new WorthPanel(model_, column), 1);
  panels->addWidget(new FreedPanel(model_, column));
  stack->addLayout(panels);
  cards_ = new QWidget(column);
  auto* cards = new QVBoxLayout(cards_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(14);
  stack->addWidget(cards_);
  stack->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(new StudioColumn(column, 20, 36));
  // Must follow setWidget, which turns the widget's background fill on. With both fills off, the
  // page behind shows through.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->widget()->setAutoFillBackground(false);

  const std::string_view title = sectionTitle(Section::disk);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The length is passed along because a string_view need not end in a null character.
  layout->addWidget(new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(),
                                   scroll));
  rebuildCards();
  connect(&model_, &Area::changed, this, [this](Field field) {
    // The signal fires for other fields too; the filter keeps those from remaking the cards.
    if (field == Field::diskReport) rebuildCards();
  });
}

std::vector<CategoryCard*> DiskInterimPage::cards() const {
  // The cards are created with cards_ as parent, so direct children are enough, and they come back
  // in the order they were added.
  const QList<CategoryCard*> found = cards_->findChildren<CategoryCard*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

void DiskInterimPage::rebuildCards() {
  QLayout* layout = cards_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The old cards are already gone at this point, so without a report the column stays empty. The
  // check also guards the dereference below.
  if (!model_.diskReport()) return;
  const DiskReport& report = *model_.diskReport();
  // One maximum for the whole report goes to each card, so sizes are measured on the same scale
  // across categories and not within each one.
  const std::int64_t largest = largestItemBytes(report);
  for (DiskCategory category : cardCategories(report))
    layout->addWidget(new CategoryCard(model_, category, report.itemsIn(category), largest, cards_));
}

DemoKeyOutcome DiskInterimPage::applyDemoKey(std::string_view, std::string_view) { return DemoKeyOutcome::unknown(); }

}  // namespace lanternwick
