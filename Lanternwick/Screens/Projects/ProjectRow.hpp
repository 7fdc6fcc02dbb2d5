#pragma once

// One project in the Projects list: a card with its folder tile, name and
// path, a chip for each thing going on in it, and a chevron. The whole card
// is one button that opens the project's page; it lightens under the pointer.

#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace lanternwick {

class Chip;
class IconTile;
class StudioText;
class StudioCard;
class StudioText;

class ProjectRow final : public QAbstractButton {
  Q_OBJECT
 public:
  ProjectRow(std::string home, ProjectActivity project, std::function<void()> open, QWidget* parent = nullptr);

  // Redraws only what changed; hover and the animations stay.
  void setProject(ProjectActivity project);
  const ProjectActivity& project() const { return project_; }
  const ProjectRowLook& look() const { return look_; }

  bool hovering() const { return hovering_; }
  StudioCard* card() const { return card_; }
  IconTile* tile() const { return tile_; }
  StudioText* pathText() const { return path_; }
  const std::vector<Chip*>& chips() const { return chips_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  // Chips from the last give way while the path is cut.
  void fitChips();
  void setHovering(bool hovering);

  std::string home_;
  ProjectActivity project_;
  ProjectRowLook look_;
  std::function<void()> open_;
  bool hovering_ = false;

  StudioCard* card_ = nullptr;
  QHBoxLayout* line_ = nullptr;
  IconTile* tile_ = nullptr;
  StudioText* name_ = nullptr;
  StudioText* path_ = nullptr;
  QHBoxLayout* chipLine_ = nullptr;
  std::vector<Chip*> chips_;
};

}  // namespace lanternwick
