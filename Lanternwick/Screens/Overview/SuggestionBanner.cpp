/*
 * Shows one folder suggestion as a banner with two buttons and passes the user's answer to the
 * model. Either answer leaves the widget itself in place; OverviewView takes it away when the
 * model's suggestions no longer include it.
 */
#include "Lanternwick/Screens/Overview/SuggestionBanner.hpp"

#include "Lanternwick/DesignSystem/StudioBanner.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Model/Overview/OverviewPage.hpp"

#include <QVBoxLayout>

namespace lanternwick {

SuggestionBanner::SuggestionBanner(AppModel& model, FolderSuggestion suggestion, QWidget* parent)
    : QWidget(parent), model_(model), suggestion_(std::move(suggestion)) {
  // Reads the member, not the parameter, which has been moved from by now.
  const SuggestionLook look = suggestionLook(suggestion_);
  auto* notNow =
      new StudioButton(QStringLiteral("Not now"), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::regular});
  auto* watch = new StudioButton(QStringLiteral("Watch folder"),
                                 {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::regular});
  // The accessible names come from the look, since the visible labels are the same on every
  // banner.
  notNow->setAccessibleName(QString::fromStdString(look.dismissName));
  watch->setAccessibleName(QString::fromStdString(look.watchName));
  notNow_ = notNow;
  watch_ = watch;
  connect(notNow_, &QAbstractButton::clicked, this, &SuggestionBanner::dismiss);
  connect(watch_, &QAbstractButton::clicked, this, &SuggestionBanner::watch);
  banner_ = new StudioBanner(QStringLiteral("folder.badge.plus"), QString::fromStdString(look.title),
                             QString::fromStdString(look.message), StudioTone::neutral, {notNow, watch}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(banner_);
}

// Works on a copy of all stored settings and saves it whole, so the other settings are kept. The
// folder is appended without looking for an earlier entry.
void SuggestionBanner::dismiss() {
  AppSettings settings = model_.storedSettings();
  settings.dismissedSuggestions.push_back(suggestion_.folder);
  model_.saveSettings(std::move(settings));
}

void SuggestionBanner::watch() { model_.addWatchedFolder(suggestion_.folder); }

}  // namespace lanternwick
