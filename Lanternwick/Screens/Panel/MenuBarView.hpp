#pragma once

// The status panel the tray icon opens: for now the app's name and how many
// things need the user, with a way into the main window.

#include <QLabel>
#include <QWidget>

#include <functional>

namespace lanternwick {

class AppModel;

class MenuBarView final : public QWidget {
  Q_OBJECT
 public:
  explicit MenuBarView(AppModel& model, QWidget* parent = nullptr);

 signals:
  // The panel asks for the main window; its host opens it and closes the panel.
  void openMainWindowRequested();

 private:
  void refresh();

  AppModel& model_;
  QLabel* summary_;
};

}  // namespace lanternwick
