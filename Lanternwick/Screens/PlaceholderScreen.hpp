#pragma once

// Stands in for a section's screen until it is built: the section's title in
// the common page frame.

#include "Lanternwick/Model/Section.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;

class PlaceholderScreen final : public QWidget {
  Q_OBJECT
 public:
  PlaceholderScreen(AppModel& model, Section section, QWidget* parent = nullptr);

  Section section() const { return section_; }
  QString title() const;

 private:
  AppModel& model_;
  Section section_;
};

}  // namespace lanternwick
