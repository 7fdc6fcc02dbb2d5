#pragma once

// The main window's content: the screen of the model's selected section,
// made anew whenever the selection changes.

#include "Lanternwick/Model/Section.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace lanternwick {

class AppModel;

class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

  // The screen shown now, and the section it is for.
  QWidget* screen() const { return screen_; }
  std::optional<Section> shownSection() const { return shown_; }

 private:
  void showSelection();

  AppModel& model_;
  QPointer<QWidget> screen_;
  std::optional<Section> shown_;
};

}  // namespace lanternwick
