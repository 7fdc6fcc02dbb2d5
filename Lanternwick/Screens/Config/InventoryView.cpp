#include "Lanternwick/Screens/Config/InventoryView.hpp"

#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/Screens/Config/ConfigFilesList.hpp"

#include <QBoxLayout>

namespace lanternwick {

InventoryView::InventoryView(AppModel& model, QWidget* parent) : QWidget(parent) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  search_ = new SearchField("Filter files", QString(), QWIDGETSIZE_MAX, QString("Ctrl+F"), true, content);
  search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  stack->addWidget(search_);
  files_ = new ConfigFilesList(model, content);
  stack->addWidget(files_);
  stack->addStretch(1);
  connect(search_, &SearchField::textChanged, files_, &ConfigFilesList::setSearch);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pageScrollArea(new StudioColumn(content, 20, 36)));
}

DemoKeyOutcome InventoryView::applyDemoKey(std::string_view key, std::string_view value) {
  if (key == "search") {
    search_->setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return DemoKeyOutcome::applied();
  }
  if (key == "kind") {
    if (value != "files") return DemoKeyOutcome::badValue("Only the Files kind is shown here.");
    return DemoKeyOutcome::applied();
  }
  return DemoKeyOutcome::unknown();
}

}  // namespace lanternwick
