#pragma once

// What the Servers section shows until its screen is built: one card holding
// a row for each development server, remade whenever the server list changes.

#include <QWidget>

namespace lanternwick {

class AppModel;

class PortsInterimPage final : public QWidget {
  Q_OBJECT
 public:
  explicit PortsInterimPage(AppModel& model, QWidget* parent = nullptr);

  // The rows shown now, in the model's order.
  int rowCount() const;

 private:
  void rebuild();

  AppModel& model_;
  QWidget* rows_ = nullptr;
};

}  // namespace lanternwick
