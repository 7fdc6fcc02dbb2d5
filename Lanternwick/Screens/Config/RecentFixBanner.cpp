/*
 * Shows a banner for the recent fixes in the model and rebuilds it when its look changes. Model
 * changes, undo and its answer all end in refresh, which derives the look from the fixes, error_
 * and undoing_ and compares it with the one on display.
 */
#include "Lanternwick/Screens/Config/RecentFixBanner.hpp"

#include "Lanternwick/DesignSystem/Appear.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/OnChange.hpp"

#include <QBoxLayout>

namespace lanternwick {

RecentFixBanner::RecentFixBanner(ConfigArea& config, ConfigActions& actions, QWidget* parent)
    : QWidget(parent), config_(config), actions_(actions) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  refresh();
  onChange(config_, {ConfigArea::Field::recentFixes}, this, [this] { refresh(); });
}

void RecentFixBanner::refresh() {
  std::optional<RecentFixBannerLook> look = presentRecentFixBanner(config_.recentFixes(), error_, undoing_);
  // An unchanged look keeps the present banner and its buttons.
  if (look == look_ && (banner_ != nullptr) == look.has_value()) return;
  look_ = std::move(look);
  const bool wasShown = banner_ != nullptr;
  delete banner_;
  banner_ = nullptr;
  // The buttons went into the old banner, so their pointers are reset with it; both accessors
  // return null while nothing shows.
  undo_ = nullptr;
  done_ = nullptr;
  setVisible(look_.has_value());
  if (!look_) return;
  // The banner's texts are set when it is made, so a change makes a new one.
  undo_ = new StudioButton(qText(look_->undoTitle), {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small});
  undo_->setEnabled(look_->undoEnabled);
  connect(undo_, &QAbstractButton::clicked, this, &RecentFixBanner::undo);
  done_ = new StudioButton("Done", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small});
  connect(done_, &QAbstractButton::clicked, this, &RecentFixBanner::done);
  banner_ = new StudioBanner("wand.and.stars", qText(look_->title), qText(look_->message), StudioTone::green,
                             {undo_, done_}, this);
  layout()->addWidget(banner_);
  // Only a banner that comes up from nothing gets the entrance; a changed text replaces the old
  // one in place.
  if (!wasShown) appear(banner_, 0);
}

void RecentFixBanner::undo() {
  // One undo at a time; a second call before the answer does nothing.
  if (undoing_) return;
  undoing_ = true;
  refresh();
  Tasks::apply(actions_.undoLastFix(), this, [this](std::optional<std::string> failure) {
    // Success brings an empty value, which also clears the error of an earlier attempt.
    error_ = std::move(failure);
    undoing_ = false;
    refresh();
  });
}

// Empties the model's list; the banner goes when the change comes back through refresh.
void RecentFixBanner::done() { config_.setRecentFixes({}); }

}  // namespace lanternwick
