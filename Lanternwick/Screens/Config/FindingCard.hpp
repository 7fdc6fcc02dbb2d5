#pragma once

// One rule's findings as a card: the severity and title, the tools it
// concerns, every place it was found (each a row that reveals the file or
// opens it at the line), and the rule's fix box. The card lists the first
// `collapsedCount` places until asked for the rest; the badge always counts
// them all.

#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"

#include <QVariantAnimation>
#include <QWidget>

#include <string>
#include <vector>

namespace lanternwick {

class Desktop;
class FixBox;
class MarkdownLabel;
class StudioButton;
class StudioCard;

// One place of a finding: its path and line, its message, the tool version
// that changed it, and the reveal and open buttons.
class FindingInstance final : public QWidget {
  Q_OBJECT
 public:
  FindingInstance(ConfigArea& config, ConfigActions& actions, Desktop& desktop, Finding finding,
                  QWidget* parent = nullptr);

  const Finding& finding() const { return finding_; }
  const FindingInstanceLook& look() const { return look_; }
  MarkdownLabel* message() const { return message_; }
  StudioButton* revealButton() const { return reveal_; }
  StudioButton* openButton() const { return open_; }

  void reveal();
  void open();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ConfigArea& config_;
  ConfigActions& actions_;
  Desktop& desktop_;
  Finding finding_;
  FindingInstanceLook look_;
  bool hovering_ = false;
  MarkdownLabel* message_ = nullptr;
  StudioButton* reveal_ = nullptr;
  StudioButton* open_ = nullptr;
};

class FindingCard final : public QWidget {
  Q_OBJECT
 public:
  // `findings` is the group, never empty; they share one rule id.
  FindingCard(ConfigArea& config, ConfigActions& actions, Desktop& desktop, std::vector<Finding> findings,
              bool highlighted, std::size_t collapsedCount, QWidget* parent = nullptr);

  const std::string& ruleID() const { return ruleID_; }
  // A new report's findings of the same rule; the card keeps its state.
  void setFindings(std::vector<Finding> findings);
  const std::vector<Finding>& findings() const { return findings_; }
  const FindingCardLook& look() const { return look_; }
  void setHighlighted(bool highlighted);
  bool highlighted() const { return highlighted_; }
  // Whether the card surface is drawn selected now.
  bool drawsSelected() const;

  // Shows every place, or goes back to the first `collapsedCount`.
  void toggleShowAll();
  bool showsAll() const { return showAll_; }

  std::vector<FindingInstance*> instances() const;
  StudioButton* toggleButton() const { return toggle_; }
  FixBox* fixBox() const { return fixBox_; }
  QWidget* header() const { return header_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeHeader(QWidget* parent);
  void fillPlaces();
  void updateSurface();

  ConfigArea& config_;
  ConfigActions& actions_;
  Desktop& desktop_;
  std::vector<Finding> findings_;
  std::string ruleID_;
  std::size_t collapsedCount_;
  bool highlighted_;
  bool showAll_ = false;
  bool hovering_ = false;
  FindingCardLook look_;
  StudioCard* card_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* places_ = nullptr;
  QWidget* rows_ = nullptr;
  QWidget* toggleRow_ = nullptr;
  StudioButton* toggle_ = nullptr;
  FixBox* fixBox_ = nullptr;
  QVariantAnimation grow_;
};

}  // namespace lanternwick
