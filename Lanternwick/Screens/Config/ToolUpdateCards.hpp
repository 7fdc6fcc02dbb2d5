#pragma once

// A card per agent tool updated in the last two weeks and not dismissed:
// from which version to which, how long ago, and the rule pack's notes on
// what changed in the tool's configuration. They follow the model's list of
// recent updates; "Got it" dismisses one there.

#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/ConfigNoticesPresenter.hpp"

#include <QWidget>

#include <vector>

namespace lanternwick {

class Desktop;
class StudioButton;

class ToolUpdateCards final : public QWidget {
  Q_OBJECT
 public:
  ToolUpdateCards(ConfigArea& config, Desktop& desktop, QWidget* parent = nullptr);

  const std::vector<ToolUpdateCardLook>& looks() const { return looks_; }
  // The cards' "Got it" buttons, in order.
  std::vector<StudioButton*> dismissButtons() const;
  // The notes' source links, in order.
  std::vector<StudioButton*> sourceButtons() const;

 private:
  void refresh();

  ConfigArea& config_;
  Desktop& desktop_;
  std::vector<ToolUpdateCardLook> looks_;
  bool built_ = false;
};

}  // namespace lanternwick
