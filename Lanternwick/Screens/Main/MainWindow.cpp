#include "Lanternwick/Screens/Main/MainWindow.hpp"

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"

#include <QVBoxLayout>

namespace lanternwick {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  showSelection();
  connect(&model_, &Area::changed, this, [this](Field field) {
    if (field == Field::selection) showSelection();
  });
}

void MainWindow::showSelection() {
  const Section section = model_.selection().value_or(Section::overview);
  if (screen_ && shown_ == section) return;
  delete screen_;
  screen_ = makeScreen(section, model_, this);
  shown_ = section;
  layout()->addWidget(screen_);
}

}  // namespace lanternwick
