#pragma once

// A proposal to watch a folder where agents ran: "Not now" hides it for good
// (the folder joins the dismissed suggestions), "Watch folder" adds it to the
// watched folders. Neither asks; the model drops the suggestion either way.

#include "LanternwickKit/Config/FolderSuggestions.hpp"

#include <QWidget>

class QAbstractButton;

namespace lanternwick {

class AppModel;
class StudioBanner;

class SuggestionBanner final : public QWidget {
  Q_OBJECT
 public:
  SuggestionBanner(AppModel& model, FolderSuggestion suggestion, QWidget* parent = nullptr);

  const FolderSuggestion& suggestion() const { return suggestion_; }
  StudioBanner* banner() const { return banner_; }
  QAbstractButton* notNowButton() const { return notNow_; }
  QAbstractButton* watchButton() const { return watch_; }

  void dismiss();
  void watch();

 private:
  AppModel& model_;
  FolderSuggestion suggestion_;
  StudioBanner* banner_;
  QAbstractButton* notNow_;
  QAbstractButton* watch_;
};

}  // namespace lanternwick
