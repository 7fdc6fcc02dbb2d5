#pragma once

// A small spinner over a message, centred in all the room it is given, while
// something loads.

#include <QWidget>

namespace lanternwick {

class StudioSpinner;

class StudioLoading final : public QWidget {
  Q_OBJECT
 public:
  explicit StudioLoading(const QString& message, QWidget* parent = nullptr);
  StudioSpinner* spinner() const { return spinner_; }

 private:
  StudioSpinner* spinner_;
};

}  // namespace lanternwick
