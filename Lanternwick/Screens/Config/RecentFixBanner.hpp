#pragma once

// The banner after fixes were applied: which file, or how many, that the
// old content is in History, and Undo and Done. Nothing shows while the
// model holds no recent fixes. A failed undo shows its sentence in place of
// the message and enables Undo again.

#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/ConfigNoticesPresenter.hpp"

#include <QWidget>

#include <optional>
#include <string>

namespace lanternwick {

class StudioBanner;
class StudioButton;

class RecentFixBanner final : public QWidget {
  Q_OBJECT
 public:
  RecentFixBanner(ConfigArea& config, ConfigActions& actions, QWidget* parent = nullptr);

  // None while nothing shows.
  const std::optional<RecentFixBannerLook>& look() const { return look_; }
  StudioButton* undoButton() const { return undo_; }
  StudioButton* doneButton() const { return done_; }
  StudioBanner* banner() const { return banner_; }

  void undo();
  void done();

 private:
  void refresh();

  ConfigArea& config_;
  ConfigActions& actions_;
  bool undoing_ = false;
  std::optional<std::string> error_;
  std::optional<RecentFixBannerLook> look_;
  StudioBanner* banner_ = nullptr;
  StudioButton* undo_ = nullptr;
  StudioButton* done_ = nullptr;
};

}  // namespace lanternwick
