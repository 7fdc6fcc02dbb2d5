#pragma once

// One project's page: six cards of what the model knows about it (agents,
// dev servers, config findings, worktrees, token use, disk leftovers), each
// leading to the screen that handles it. While on screen it asks the model
// for what the cards need and has not loaded (token use, worktrees); the
// page follows the model as those loads end.

#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Projects/ProjectsPresenter.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace lanternwick {

class MiniRow;
class StudioButton;
class StudioPage;
class StudioText;

class ProjectDetail final : public QWidget {
  Q_OBJECT
 public:
  ProjectDetail(AppModel& model, ProjectActivity project, std::function<void()> back, QWidget* parent = nullptr);

  // Redraws the cards whose content changed.
  void setProject(ProjectActivity project);
  const ProjectActivity& project() const { return project_; }
  const ProjectDetailLook& look() const { return look_; }

  StudioPage* page() const { return page_; }
  StudioButton* backButton() const { return back_; }
  StudioButton* revealButton() const { return reveal_; }
  // Each card's "Open …" button, rows and shown empty text (none with rows),
  // in the cards' order.
  StudioButton* cardButton(std::size_t card) const { return cards_.at(card).button; }
  const std::vector<MiniRow*>& rows(std::size_t card) const { return cards_.at(card).rows; }
  std::optional<QString> emptyText(std::size_t card) const;
  // Whether the loads asked for when the page came on screen still run.
  bool preparing() const { return preparing_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Card {
    QWidget* body = nullptr;  // the rows or the empty text
    StudioButton* button = nullptr;
    std::vector<MiniRow*> rows;
    StudioText* empty = nullptr;
    std::optional<ProjectCardLook> look;
  };

  void refresh();
  void fillCard(Card& card, const ProjectCardLook& look);
  void follow(const ProjectDetailRowLook& row);

  AppModel& model_;
  ProjectActivity project_;
  std::function<void()> backAction_;
  ProjectDetailLook look_;
  bool preparing_ = false;

  StudioPage* page_ = nullptr;
  StudioButton* back_ = nullptr;
  StudioButton* reveal_ = nullptr;
  QWidget* column_ = nullptr;
  std::vector<Card> cards_;
};

}  // namespace lanternwick
