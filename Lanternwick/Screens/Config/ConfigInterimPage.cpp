#include "Lanternwick/Screens/Config/ConfigInterimPage.hpp"

#include "Lanternwick/DesignSystem/FindingGroups.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Config/FindingCard.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

namespace lanternwick {

ConfigInterimPage::ConfigInterimPage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::config)));
  cards_ = new QWidget;
  auto* stack = new QVBoxLayout(cards_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(new StudioColumn(cards_, 20, 36));
  const std::string_view title = sectionTitle(Section::config);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(),
                                   scroll));
  rebuild();
  connect(&model_, &Area::changed, this, [this](Field field) {
    if (field == Field::report) rebuild();
    if (field == Field::focusedFindingGroup)
      for (FindingCard* card : cards()) card->setHighlighted(model_.focusedFindingGroup() == card->ruleID());
  });
}

std::vector<FindingCard*> ConfigInterimPage::cards() const {
  const auto found = cards_->findChildren<FindingCard*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

void ConfigInterimPage::rebuild() {
  QLayout* layout = cards_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!model_.report()) return;
  for (const FindingGroup& group : groupFindings(model_.report()->findings)) {
    layout->addWidget(new FindingCard(model_, group.findings, model_.focusedFindingGroup() == group.ruleID, 3, cards_));
  }
  static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

DemoKeyOutcome ConfigInterimPage::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "expanded") {
    for (FindingCard* card : cards()) {
      if (card->ruleID() != value) continue;
      if (!card->showsAll()) card->toggleShowAll();
      return DemoKeyOutcome::applied(nullptr, 300);
    }
    return DemoKeyOutcome::badValue("No finding card has the rule id " + std::string(value) + ".");
  }
  if (key == "focus") {
    model_.setFocusedFindingGroup(std::string(value));
    return DemoKeyOutcome::applied(nullptr, 500);
  }
  return DemoKeyOutcome::unknown();
}

}  // namespace lanternwick
