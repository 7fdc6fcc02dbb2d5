#pragma once

// What the Disk section shows until its screen is built: the worth and
// freed panels side by side over a card per category, remade whenever the
// report changes. For the screen kit it opens the cleanup sheet
// (`sheet=cleanup`).

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;
class CategoryCard;

class DiskInterimPage final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit DiskInterimPage(AppModel& model, QWidget* parent = nullptr);

  std::vector<CategoryCard*> cards() const;

  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;

 private:
  void rebuildCards();

  AppModel& model_;
  QWidget* cards_ = nullptr;
};

}  // namespace lanternwick
