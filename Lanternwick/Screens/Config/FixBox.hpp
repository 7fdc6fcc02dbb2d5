#pragma once

// The box that closes every finding card: how to fix the rule's problem and
// four ways to act on it (let the model fix it, copy a write-up for an agent,
// open the file, open the rule's source). Its state (copied, fixing, the
// last failure) starts afresh whenever the box is made.

#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/FindingCardPresenter.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

class Desktop;
class MarkdownLabel;
class StudioButton;

class FixBox final : public QWidget {
  Q_OBJECT
 public:
  // `findings` is the card's group, never empty.
  FixBox(ConfigArea& config, ConfigActions& actions, Desktop& desktop, std::vector<Finding> findings,
         QWidget* parent = nullptr);

  const FixBoxLook& look() const { return look_; }
  // A new report's findings of the same rule; a fix or copy under way goes on.
  void setFindings(std::vector<Finding> findings);
  // The last fix's failure, shown under the fix text.
  const std::optional<std::string>& fixError() const { return fixError_; }

  // The box's actions, as its buttons run them.
  void fix();
  void copy();
  void openInEditor();
  void openSource();

  // Null while the box has no such button.
  StudioButton* fixButton() const;
  StudioButton* copyButton() const { return copyButton_; }
  StudioButton* sourceButton() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  ConfigArea& config_;
  ConfigActions& actions_;
  Desktop& desktop_;
  std::vector<Finding> findings_;
  bool copied_ = false;
  bool fixing_ = false;
  std::optional<std::string> fixError_;
  FixBoxLook look_;
  MarkdownLabel* fixText_ = nullptr;
  MarkdownLabel* error_ = nullptr;
  StudioButton* fixButton_ = nullptr;
  StudioButton* copyButton_ = nullptr;
  StudioButton* sourceButton_ = nullptr;
};

}  // namespace lanternwick
